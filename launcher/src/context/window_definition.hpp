#pragma once
// The one window the launcher shows. Sizes are logical pixels (before the display's scale).

#include <string>

namespace veltrane {

struct WindowDefinition {
    std::string label = "main";
    std::string title = "Veltrane";
    std::string page = "index.html";
    int width = 1280;
    int height = 800;
    int min_width = 960;
    int min_height = 640;
    bool centered = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool maximized = false;
    bool fullscreen = false;
    bool focused = true;
    bool visible = true;
    bool decorations = false; // the page draws its own title bar
    bool transparent = true;  // what the page does not paint shows the desktop
    bool shadow = true;
    bool file_drop_handled = true; // dropped files never reach the page
    bool always_on_top = false;
    bool skip_taskbar = false;
};

} // namespace veltrane

#pragma once
// The shell's state, shared by its parts; touched only on the GTK main thread.

#include "shell/run_shell.hpp"
#include "shell/store_file.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::shell {

inline constexpr const char* page_scheme = "kess";
inline constexpr const char* page_origin = "kess://localhost";
inline constexpr int max_page_reloads = 3;

struct EventListener {
    std::uint64_t id;
    std::string event;
    std::uint64_t handler; // the page's callback id
};

// The last primary press seen on the web view, for the move drag.
struct PointerState {
    bool pressed = false;
    guint button = 0;
    gint x_root = 0, y_root = 0;
    guint32 time = 0;
};

struct Shell : std::enable_shared_from_this<Shell> {
    ShellBuilder builder;
    AppContext context;
    LaunchOptions options;
    std::string startup_probe; // file to report the page's first script to (benchmarks)

    WebKitWebContext* web_context = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* web_view = nullptr;
    std::shared_ptr<AppHandle> app;
    GMainLoop* loop = nullptr;
    bool ready = false;
    bool finished = false;
    int exit_code = 0;
    int page_reloads = 0;   // after crashes of the page's process, at most max_page_reloads
    bool page_gone = false; // the page's process ended and no page has loaded since

    std::vector<EventListener> listeners;
    std::uint64_t next_listener_id = 1;
    PointerState pointer;
    std::map<std::uint64_t, PageStore> stores;
    std::uint64_t next_store_id = 1;

    ~Shell();
    bool has_service(Service s) const;
    const WindowDefinition& main_window() const { return context.windows.front(); }
};

} // namespace veltrane::shell

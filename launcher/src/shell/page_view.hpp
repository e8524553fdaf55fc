#pragma once
// What the shell's core needs of the web view that shows the page and of the window around it.
// One backend per system implements it (shell/gtk/ for GTK 3 + WebKitGTK 4.1). The core calls it
// on the main thread only; every `done` is called there too, exactly once.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::shell {

// Runs work on the main thread, from any thread; valid for the whole process.
using RunOnMain = std::function<void(std::function<void()>)>;

// Sizes and positions in logical pixels; `scale` is the display's factor.
struct WindowState {
    bool maximized = false;
    std::string title;
    int scale = 1;
    int width = 0, height = 0;
    int x = 0, y = 0;
};

enum class WindowAction {
    minimize,
    toggle_maximize,
    close, // as a close request from the desktop: the close hook runs first
};

struct FileChooserRequest {
    enum class Mode { open, open_folder, save } mode = Mode::open;
    std::string title;
    bool multiple = false;
    std::optional<std::string> start_folder;
    std::optional<std::string> save_name; // the file name a save dialog proposes
};

struct MessageRequest {
    enum class Kind { info, warning, error } kind = Kind::info;
    // acknowledge: one button; yes_no and ok_cancel: the decline button, then the accept button.
    enum class Buttons { acknowledge, yes_no, ok_cancel } buttons = Buttons::acknowledge;
    std::string title;
    std::string message;
    std::string detail; // a second, smaller paragraph; may be empty
    std::string accept_label;
    std::string decline_label;
};

enum class SecretOperation { load, save, clear };

// A failure is the reason alone; none is a missing token (load) or done (save, clear).
using SecretResult = std::expected<std::optional<std::string>, std::string>;

class PageView {
  public:
    virtual ~PageView() = default;

    // The address the view shows; none without a view or before its first load.
    virtual std::optional<std::string> page_address() const = 0;
    // Runs a script in the page, fire and forget; nothing without a view.
    virtual void run_script(const std::string& script) = 0;

    // None once the window is gone.
    virtual std::optional<WindowState> window_state() const = 0;
    virtual void window_action(WindowAction action) = 0;
    // Moves the window with the pointer from the primary press the view saw last; false when
    // the primary button is not pressed (a drag started then would stick to the pointer).
    virtual bool begin_move_drag() = 0;

    // Dialogs modal to the window. A chooser answers none when cancelled, else the chosen paths;
    // a message answers whether its accept button was pressed.
    virtual void
    choose_files(const FileChooserRequest& request,
                 std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
    virtual void show_message(const MessageRequest& request,
                              std::function<void(bool accepted)> done) = 0;

    // The system's default handler for an address; the failure is the system's reason.
    virtual std::expected<void, std::string> open_external(const std::string& address) = 0;
    // The refresh token in the system's secret store; `token` is used by save only.
    virtual void secret(SecretOperation operation, const std::string& token,
                        std::function<void(SecretResult)> done) = 0;

    // Ends the launcher with this exit code after closing the window.
    virtual void exit(int code) = 0;
    // Starts the launcher's executable again with the same arguments and ends this process.
    [[noreturn]] virtual void restart() = 0;
};

} // namespace veltrane::shell

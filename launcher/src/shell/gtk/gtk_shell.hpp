#pragma once
// The GTK 3 + WebKitGTK 4.1 backend of the shell: the core's state with the window, the web view
// and the loop around it, and the functions it is built from; main thread only.

#include "shell/crash_policy.hpp"
#include "shell/shell_state.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <memory>
#include <string>

namespace veltrane::shell {

// The last primary press seen on the web view, for the move drag.
struct PointerState {
    bool pressed = false;
    guint button = 0;
    gint x_root = 0, y_root = 0;
    guint32 time = 0;
};

struct GtkShell : Shell, PageView {
    std::string startup_probe; // file to report the page's first script to (benchmarks)

    WebKitWebContext* web_context = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* web_view = nullptr;
    GMainLoop* loop = nullptr;
    bool ready = false;
    bool finished = false;
    int exit_code = 0;
    bool page_gone = false; // the page's process ended and no page has loaded since
    PointerState pointer;

    GtkShell();
    ~GtkShell() override;

    std::optional<std::string> page_address() const override;
    void run_script(const std::string& script) override;
    std::optional<WindowState> window_state() const override;
    void window_action(WindowAction action) override;
    bool begin_move_drag() override;
    void choose_files(const FileChooserRequest& request,
                      std::function<void(std::optional<std::vector<std::string>>)> done) override;
    void show_message(const MessageRequest& request, std::function<void(bool)> done) override;
    std::expected<void, std::string> open_external(const std::string& address) override;
    void secret(SecretOperation operation, const std::string& token,
                std::function<void(SecretResult)> done) override;
    void exit(int code) override;
    [[noreturn]] void restart() override;
};

// Builds the shell (GTK initialised, web context, scheme, bridge) without running the loop. The
// first loop iteration creates the window and then calls the setup hook.
std::expected<std::shared_ptr<GtkShell>, std::string>
build_shell(ShellBuilder builder, AppContext context, LaunchOptions options);

// Ends the event loop with this exit code after closing the window.
void request_exit(GtkShell& shell, int code);

// Starts the launcher's own executable again with the same arguments and ends this process with 0.
[[noreturn]] void restart_process(GtkShell& shell);

// The parts the shell is built from.
GtkWidget* create_main_window(GtkShell& shell);
void close_main_window(GtkShell& shell); // at once: the close hook, then the window goes
WebKitWebView* create_main_web_view(GtkShell& shell);
void allow_automation(GtkShell& shell);     // WebKitWebDriver sessions get the main web view
void recover_from_crashes(GtkShell& shell); // under the core's crash policy
// Adds the bridge's user script and message channel to the shell's content manager.
void install_bridge(GtkShell& shell);
// Records the primary button's presses and releases on the web view (for start_dragging).
void track_pointer(GtkShell& shell);
// A modal message dialog over the window, without buttons yet.
GtkWidget* make_message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& title,
                               const std::string& message);
// Shows the page's alert and confirm as native message dialogs.
void install_script_dialogs(GtkShell& shell);

} // namespace veltrane::shell

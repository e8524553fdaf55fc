#pragma once
// The functions the shell is built from and the state changes its parts share; main thread only.

#include "shell/shell_state.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::shell {

// Builds the shell (GTK initialised, web context, scheme, bridge) without running the loop. The
// first loop iteration creates the window and then calls the setup hook.
std::expected<std::shared_ptr<Shell>, std::string>
build_shell(ShellBuilder builder, AppContext context, LaunchOptions options);

// Ends the event loop with this exit code after closing the window.
void request_exit(Shell& shell, int code);

// Starts the launcher's own executable again with the same arguments and ends this process with 0.
[[noreturn]] void restart_process(Shell& shell);

// The parts the shell is built from.
GtkWidget* create_main_window(Shell& shell);
void close_main_window(Shell& shell); // at once: the close hook, then the window goes
WebKitWebView* create_main_web_view(Shell& shell);
void allow_automation(Shell& shell);     // WebKitWebDriver sessions get the main web view
void recover_from_crashes(Shell& shell); // reloads a crashed page, then offers a restart
std::shared_ptr<AppHandle> make_app_handle(const std::shared_ptr<Shell>& shell);

// Runs JavaScript in the page, fire and forget.
void run_page_script(Shell& shell, const std::string& script);

// The application data folder: RoamingAppData joined with the identifier; none when unresolvable.
std::optional<std::filesystem::path> app_data_folder(std::string_view identifier);

} // namespace veltrane::shell

#pragma once
// The launcher's two hooks into the shell besides the command handler: the close hook and the
// setup hook. Both run on the main thread and never fail.

#include "dispatch/app_handle.hpp"
#include "shell/window_event.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane {

// Called for every event of every window. On a close request it reads the settings afresh and,
// when minimize_to_tray is set, says on standard error that there is no tray; the close goes on.
void handle_window_event(std::string_view window_label, const shell::WindowEvent& event);

// Called once when the loop is ready and the main window exists: starts the start-up update check
// as a task with the application handle. Always succeeds.
std::expected<void, std::string> setup_app(std::shared_ptr<const AppHandle> app);

// The same with the task's work given (tests).
using StartupTask = std::function<void(std::shared_ptr<const AppHandle>)>;
std::expected<void, std::string> setup_app_with(std::shared_ptr<const AppHandle> app,
                                                StartupTask task);

} // namespace veltrane

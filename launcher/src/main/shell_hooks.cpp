#include "main/shell_hooks.hpp"

#include "commands/settings/launcher_settings.hpp"
#include "commands/updates/startup_update_check.hpp"
#include "runtime/tasks.hpp"

#include <cstdio>

namespace veltrane {

void handle_window_event(std::string_view, const shell::WindowEvent& event) {
    if (event.kind != shell::WindowEventKind::close_requested)
        return;
    if (load_settings().minimize_to_tray)
        std::fputs("[launcher] minimize_to_tray enabled but no tray exists, closing normally\n",
                   stderr);
}

std::expected<void, std::string> setup_app(std::shared_ptr<const AppHandle> app) {
    return setup_app_with(std::move(app), startup_update_check);
}

std::expected<void, std::string> setup_app_with(std::shared_ptr<const AppHandle> app,
                                                StartupTask task) {
    // Neither awaited nor cancelled: the check runs to its own end. When no thread takes it, the
    // check is skipped like any of its failures; the status the page asks for settles the folder.
    (void)runtime::spawn(runtime::Lane::slow,
                         [app = std::move(app), task = std::move(task)] { task(app); });
    return {};
}

} // namespace veltrane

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
    runtime::spawn([app = std::move(app)] { startup_update_check(app); });
    return {};
}

} // namespace veltrane

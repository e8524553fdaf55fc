/*
 * Builds the first page address and runs the backend's start steps in a fixed order, with the
 * launcher's setup hook last, once the web view reports ready.
 */
#include "shell/shell_start.hpp"

#include <cstdio>
#include <memory>

namespace veltrane::shell {

std::string start_address(const Shell& shell) {
    std::string start = shell.origin + "/";
    if (shell.main_window().page != "index.html")
        start += shell.main_window().page;
    return start;
}

void start_shell(Shell& shell, StartSteps steps) {
    // The steps sit in a shared pointer that the ready callback captures, so they stay alive when
    // a backend calls it later from the loop.
    auto owned = std::make_shared<StartSteps>(std::move(steps));
    owned->create_window();
    owned->create_web_view([&shell, owned] {
        owned->handle_crashes();
        owned->load(start_address(shell));
        if (shell.main_window().visible)
            owned->show();
        if (auto setup = shell.builder.setup(shell.app); !setup) {
            std::fprintf(stderr, "[launcher] the setup hook failed: %s\n", setup.error().c_str());
            shell.view->exit(101);
        }
    });
}

} // namespace veltrane::shell

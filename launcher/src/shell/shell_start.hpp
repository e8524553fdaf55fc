#pragma once
// The order in which every backend brings the shell up once its event loop runs: the window, the
// web view, crash handling, the first page load, showing the window, then the launcher's setup
// hook. The backend supplies the steps; the order and the setup hook's failure are the core's.

#include "shell/shell_state.hpp"

#include <functional>
#include <string>

namespace veltrane::shell {

struct StartSteps {
    std::function<void()> create_window;
    // Calls `ready` once the web view exists (at once, or later from the loop); a backend whose
    // web view cannot be made ends the launcher itself and never calls it.
    std::function<void(std::function<void()> ready)> create_web_view;
    std::function<void()> handle_crashes;
    std::function<void(const std::string& address)> load;
    std::function<void()> show; // only for a window that is visible at start
};

// The address of the main window's page on the shell's origin.
std::string start_address(const Shell& shell);

// Runs the steps in order, then the setup hook; a failed hook ends the launcher with code 101.
void start_shell(Shell& shell, StartSteps steps);

} // namespace veltrane::shell

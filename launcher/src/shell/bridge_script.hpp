#pragma once
// The page scripts the shell puts into its own page at document start.

#include <string_view>

namespace veltrane::shell {

// Installs window.__launcherBridge (invoke, registerCallback, unregisterCallback, runCallback) over
// the "launcher" message channel, opens "_blank" links in the system's browser and turns presses
// on drag regions (elements carrying data-drag-region) into window moves.
std::string_view bridge_script();

// Posts "ready" on the "launcherProbe" channel once the page's own scripts have run
// (DOMContentLoaded follows the module scripts); used by the start-up benchmark.
std::string_view startup_probe_script();

} // namespace veltrane::shell

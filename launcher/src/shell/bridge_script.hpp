#pragma once
// The page scripts the shell puts into its own page at document start.

#include <string>
#include <string_view>

namespace veltrane::shell {

// Installs window.__launcherBridge (invoke, registerCallback, unregisterCallback, runCallback) over
// the "launcher" message channel and opens "_blank" links in the system's browser. (The page
// moves the window itself from its drag regions, with plugin:window|start_dragging.)
std::string bridge_script();

// The same bridge over a posted message channel (window.chrome.webview: postMessage and "message"
// events), for the top frame of a page on `origin` only. Each call is posted as
// {"call": n, "message": "<call JSON>"} and answered by {"call": n, "reply": <envelope>}
// (handle_posted_message).
std::string posted_bridge_script(std::string_view origin);

// Posts "ready" on the "launcherProbe" channel once the page's own scripts have run
// (DOMContentLoaded follows the module scripts); used by the start-up benchmark.
std::string_view startup_probe_script();

} // namespace veltrane::shell

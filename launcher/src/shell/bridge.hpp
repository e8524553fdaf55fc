#pragma once
// The command bridge: page calls arrive as message texts, pass the origin and permission checks,
// and go to a shell service or to the launcher's command handler.

#include "shell/shell_state.hpp"

#include <string_view>

namespace veltrane::shell {

// Handles one bridge message ({"name": ..., "args": {...}}) from the page in the main window.
void handle_page_message(Shell& shell, std::string_view message, const ReplySink& reply);

// Whether the main window currently shows the launcher's own page.
bool page_is_local(const Shell& shell);

} // namespace veltrane::shell

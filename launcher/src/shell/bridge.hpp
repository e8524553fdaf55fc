#pragma once
// The command bridge: page calls arrive as message texts, pass the origin and permission checks,
// and go to a shell service or to the launcher's command handler.

#include "shell/shell_state.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace veltrane::shell {

// Handles one bridge message ({"name": ..., "args": {...}}) from the page in the main window.
void handle_page_message(Shell& shell, std::string_view message, const ReplySink& reply);

// Handles one message of the posted channel (posted_bridge_script) that the document at `sender`
// posted: {"call": n, "message": text}. The reply goes to `post` on the main thread as
// {"call": n, "reply": <envelope>}. A message from a document off the shell's origin, or without
// a call number, is dropped unanswered.
void handle_posted_message(Shell& shell, std::string_view sender, std::string_view text,
                           std::function<void(const std::string&)> post);

// Whether the main window currently shows the launcher's own page.
bool page_is_local(const Shell& shell);

} // namespace veltrane::shell

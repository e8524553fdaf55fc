#pragma once
// The launcher's commands: every area's entries joined into one table, and the shell's command
// handler over it, which runs restart_app in place and every other command as its own task.

#include "dispatch/command_entry.hpp"
#include "dispatch/page_call.hpp"

#include <span>

namespace veltrane {

// All commands, built once.
std::span<const CommandEntry> command_table();

// True when the name matched (the call will be answered by the command); false when it matched
// nothing, and the bridge answers "Command {name} not found".
bool dispatch_command(PageCall call);

} // namespace veltrane

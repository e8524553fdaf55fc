#pragma once
// The command handler of the shell: matches a page call's name against the launcher's commands,
// runs restart_app in place and every other command as its own task.

#include "dispatch/page_call.hpp"

namespace veltrane {

// True when the name matched (the call will be answered by the command); false when it matched
// nothing, and the bridge answers "Command {name} not found".
bool dispatch_command(PageCall call);

} // namespace veltrane

#pragma once
// Matches a page call's name against a command table, runs in-place commands at once and every
// other command as its own task.

#include "dispatch/command_entry.hpp"

#include <span>
#include <string_view>

namespace veltrane {

// The entry a call named `name` runs: of entries with the same name the last one; none when no
// name matches exactly.
const CommandEntry* find_entry(std::span<const CommandEntry> table, std::string_view name);

// True when the name matched (the call will be answered by the command); false when it matched
// nothing, and the bridge answers "Command {name} not found".
bool dispatch_from(std::span<const CommandEntry> table, PageCall call);

} // namespace veltrane

#pragma once
// The launcher's commands: every area's entries joined into one table.

#include "dispatch/command_entry.hpp"

#include <span>
#include <string_view>

namespace veltrane {

// All commands, built once.
std::span<const CommandEntry> command_table();
const CommandEntry* find_command(std::string_view name);

} // namespace veltrane

#pragma once
// The launcher's commands: every area's entries joined into one table.

#include "dispatch/command_entry.hpp"

#include <span>

namespace veltrane {

// All commands, built once.
std::span<const CommandEntry> command_table();

} // namespace veltrane

#pragma once
// The app area's commands: restart_app.

#include "dispatch/command_entry.hpp"

#include <vector>

namespace veltrane {

std::vector<CommandEntry> app_command_entries();

} // namespace veltrane

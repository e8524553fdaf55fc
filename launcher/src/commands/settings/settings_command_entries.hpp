#pragma once
// The settings area's commands: get_settings, save_settings.

#include "dispatch/command_entry.hpp"

#include <vector>

namespace veltrane {

std::vector<CommandEntry> settings_command_entries();

} // namespace veltrane

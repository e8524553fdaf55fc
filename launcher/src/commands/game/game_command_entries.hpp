#pragma once
// The game area's commands: get_game_status, launch_game, get_install_path, set_install_path,
// uninstall_game, uninstall_everything.

#include "dispatch/command_entry.hpp"

#include <vector>

namespace veltrane {

std::vector<CommandEntry> game_command_entries();

} // namespace veltrane

#pragma once
// The updates area's commands: check_for_updates, get_installed_version, download_update,
// get_download_progress.

#include "dispatch/command_entry.hpp"

#include <vector>

namespace veltrane {

std::vector<CommandEntry> updates_command_entries();

} // namespace veltrane

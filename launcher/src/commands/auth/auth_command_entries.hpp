#pragma once
// The auth area's commands: login, register, get_session, logout, reset_password,
// confirm_password_reset.

#include "dispatch/command_entry.hpp"

#include <vector>

namespace veltrane {

std::vector<CommandEntry> auth_command_entries();

} // namespace veltrane

#pragma once
// Each area's commands as rows of the command table, one function an area (its
// <area>_command_entries.cpp); main joins them into the one table.

#include "dispatch/command_entry.hpp"

#include <vector>

namespace veltrane {

// restart_app.
std::vector<CommandEntry> app_command_entries();

// login, register, get_session, logout, reset_password, confirm_password_reset.
std::vector<CommandEntry> auth_command_entries();

// get_game_status, launch_game, get_install_path, set_install_path, uninstall_game,
// uninstall_everything.
std::vector<CommandEntry> game_command_entries();

// fetch_news.
std::vector<CommandEntry> news_command_entries();

// get_settings, save_settings.
std::vector<CommandEntry> settings_command_entries();

// check_for_updates, get_installed_version, download_update, get_download_progress.
std::vector<CommandEntry> updates_command_entries();

} // namespace veltrane

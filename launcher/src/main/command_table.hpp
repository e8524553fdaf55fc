#pragma once
// The launcher's commands: name, where it runs, and the body that reads the arguments, runs the
// command and writes its reply. Each command area contributes its entries.

#include "main/page_call.hpp"
#include "json/write.hpp"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace veltrane {

enum class Runs { task, in_place };

struct CommandEntry {
    std::string_view name;
    Runs runs;
    std::function<CommandResult(const PageCall&)> run;
};

// The entries of each area, defined in the area's own folder.
std::vector<CommandEntry> settings_command_entries(); // get_settings, save_settings
std::vector<CommandEntry> updates_command_entries();  // check_for_updates, get_installed_version,
                                                      // download_update, get_download_progress
std::vector<CommandEntry> game_command_entries(); // get_game_status, launch_game, get_install_path,
                                                  // set_install_path, uninstall_game,
                                                  // uninstall_everything
std::vector<CommandEntry> auth_command_entries(); // login, register, get_session, logout,
                                                  // reset_password, confirm_password_reset
std::vector<CommandEntry> news_command_entries(); // fetch_news
std::vector<CommandEntry> app_command_entries();  // restart_app

// All commands, built once.
std::span<const CommandEntry> command_table();
const CommandEntry* find_command(std::string_view name);

// Reply helpers.
CommandResult reply_null();
CommandResult reply_text(const std::string& text);
CommandResult reply_json(const json::Ordered& value);

// Turns a command body's value into a reply: `to_json` for the value, `null` for void.
template <class T, class ToJson>
CommandResult reply_from(std::expected<T, std::string> result, ToJson to_json) {
    if (!result)
        return std::unexpected(std::move(result.error()));
    return reply_json(to_json(*result));
}
inline CommandResult reply_from(std::expected<void, std::string> result) {
    if (!result)
        return std::unexpected(std::move(result.error()));
    return reply_null();
}

} // namespace veltrane

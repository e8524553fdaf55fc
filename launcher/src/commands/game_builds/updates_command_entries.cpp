/*
 * Registers the four update commands the page can call, each run as a task. They read their
 * optional channel argument and turn the results of the update commands into replies.
 */
#include "commands/game_builds/updates_command_entries.hpp"
#include "commands/game_builds/download_progress.hpp"
#include "commands/game_builds/update_commands.hpp"
#include "dispatch/command_args.hpp"

namespace veltrane {

std::vector<CommandEntry> updates_command_entries() {
    return {
        {"check_for_updates", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto channel = optional_text(call, "channel");
             // Here and in download_update below, a malformed channel argument is answered with
             // its error before any update work starts.
             if (!channel)
                 return std::unexpected(channel.error());
             return reply_from(check_for_updates(*channel), update_info_to_ordered);
         }},
        {"get_installed_version", Runs::task,
         [](const PageCall&) { return reply_text(get_installed_version()); }},
        {"download_update", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto channel = optional_text(call, "channel");
             if (!channel)
                 return std::unexpected(channel.error());
             auto version = download_update(*channel);
             if (!version)
                 return std::unexpected(version.error());
             return reply_text(*version);
         }},
        {"get_download_progress", Runs::task,
         [](const PageCall&) {
             // Answers the counters as they stand at the call, in ordered JSON form.
             return reply_json(download_progress_to_ordered(get_download_progress()));
         }},
    };
}

} // namespace veltrane

/*
 * Lists the updates commands with their argument parsing and reply shaping. The check and download
 * commands share one manifest reader, created when the list is built.
 */
#include "commands/command_entries.hpp"
#include "commands/updates/download_progress.hpp"
#include "commands/updates/update_commands.hpp"
#include "dispatch/command_args.hpp"

namespace veltrane {

std::vector<CommandEntry> updates_command_entries() {
    // One reader of the manifests for every check and download, kept with the commands.
    auto reader = std::make_shared<json::Parser>();
    return {
        {"check_for_updates", Runs::task,
         taking(
             [reader](const std::optional<std::string>& channel) {
                 // A failed check becomes an error reply; a successful one is written as the seven
                 // UpdateInfo keys.
                 return reply_from(check_for_updates(channel, reader), update_info_to_ordered);
             },
             optional_text_arg("channel"))},
        {"get_installed_version", Runs::task,
         [](const PageCall&) { return reply_text(get_installed_version()); }, runtime::Lane::quick},
        {"download_update", Runs::task,
         taking(
             [reader](const std::optional<std::string>& channel) {
                 // The successful result string is sent as a single JSON string.
                 return reply_from(
                     download_update(channel, reader),
                     [](const std::string& version) { return json::Ordered(version); });
             },
             optional_text_arg("channel"))},
        {"get_download_progress", Runs::task,
         [](const PageCall&) {
             return reply_json(download_progress_to_ordered(get_download_progress()));
         },
         runtime::Lane::quick},
    };
}

} // namespace veltrane

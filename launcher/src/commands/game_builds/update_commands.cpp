/*
 * Update commands as the page calls them: each builds the update context from the given parser and
 * hands it to the update check or the download. check_for_updates and get_installed_version settle
 * the install folder first.
 */
#include "commands/game_builds/update_commands.hpp"

#include "commands/game_builds/download_update.hpp"
#include "commands/game_builds/install/install_journal.hpp"
#include "commands/game_builds/installed_manifest.hpp"
#include "commands/game_builds/update_check.hpp"
#include "commands/running/game_running.hpp"
#include "commands/settings/launcher_settings.hpp"

namespace veltrane {

std::expected<UpdateInfo, std::string> check_for_updates(const std::optional<std::string>& channel,
                                                         std::shared_ptr<json::Parser> reader) {
    auto context = process_update_context(std::move(reader));
    if (!context)
        return std::unexpected(context.error());
    // A failure to settle the folder stops the command with that error before any update check is
    // made.
    if (auto settled = settle_install_folder(context->install_dir); !settled)
        return std::unexpected(settled.error());
    return check_updates(*context, channel.value_or("stable"));
}

std::string get_installed_version(const std::filesystem::path& install_dir) {
    (void)settle_install_folder(
        install_dir); // the reply cannot carry a failure: reads what is there
    auto installed = read_installed_manifest(install_dir);
    // A missing or unreadable record, or one that is not a valid manifest, all read as "not
    // installed".
    return installed ? installed->version : "not installed";
}

std::string get_installed_version() {
    return get_installed_version(resolve_install_path());
}

std::expected<std::string, std::string> download_update(const std::optional<std::string>& channel,
                                                        std::shared_ptr<json::Parser> reader) {
    auto context = process_update_context(std::move(reader));
    if (!context)
        return std::unexpected(context.error());
    // Unlike check_for_updates, an absent channel is passed on unset rather than defaulted here.
    // It goes along with the counters from download_counters() and the game-running test.
    return run_download_update(*context, channel, download_counters(), is_game_running);
}

} // namespace veltrane

/*
 * Runs the update commands against the process-wide setup. check_for_updates and download_update
 * each build the context afresh, carrying in only the manifest reader. The check and
 * get_installed_version settle the install folder first.
 */
#include "commands/updates/update_commands.hpp"

#include "commands/game_builds/installed_manifest.hpp"
#include "commands/game_work/game_running.hpp"
#include "commands/install_folder/settled_install_folder.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "commands/updates/download_update.hpp"
#include "commands/updates/update_check.hpp"

namespace veltrane {

std::expected<UpdateInfo, std::string> check_for_updates(const std::optional<std::string>& channel,
                                                         std::shared_ptr<json::Parser> reader) {
    auto context = process_update_context(std::move(reader));
    if (!context)
        return std::unexpected(context.error());
    // An install cut short earlier is finished or undone before checking; if that fails, the check
    // does not run.
    if (auto settled = settle_install_folder(context->install_dir); !settled)
        return std::unexpected(settled.error());
    // An absent channel becomes "stable", and check_updates maps unknown names to "stable" as
    // well.
    return check_updates(*context, channel.value_or("stable"));
}

std::string get_installed_version(const std::filesystem::path& install_dir) {
    // The reply cannot carry a failure: when the folder cannot be settled, what is there is read.
    (void)settle_install_folder(install_dir);
    auto installed = read_installed_manifest(install_dir);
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
    // The download gets the process's counters, the ones get_download_progress reads, and
    // is_game_running.
    return run_download_update(*context, channel, download_counters(), is_game_running);
}

} // namespace veltrane

#include "commands/install_folder/settled_install_folder.hpp"

#include "commands/game_work/game_work_guard.hpp"
#include "commands/install_folder/install_folder_lock.hpp"
#include "commands/install_folder/install_journal.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "commands/settings/launcher_settings.hpp"

#include <mutex>

namespace veltrane {

std::expected<SettledInstallFolder, std::string>
settle_install_folder(const std::filesystem::path& install_dir) {
    static std::mutex one_at_a_time;
    std::lock_guard lock(one_at_a_time);
    SettledInstallFolder settled(install_dir);
    // Nothing of the launcher's there, or a player's folder that only an update refuses.
    if (owned_folder_state(rollback_folder_for(install_dir)) != FolderState::owned)
        return settled;
    // Work under way here or in another launcher process owns the folders: it is read as it is.
    auto lease = begin_install_folder_work(GameWork::download, install_dir);
    if (!lease)
        return settled;
    if (auto recovered = recover_interrupted_install(install_dir); !recovered)
        return std::unexpected(recovered.error());
    return settled;
}

std::expected<SettledInstallFolder, std::string> settled_install_folder() {
    return settle_install_folder(resolve_install_path());
}

} // namespace veltrane

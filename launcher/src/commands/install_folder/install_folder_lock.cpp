/*
 * Names a lock file after a hash of an install folder's resolved staging folder, and starts game
 * work under that lock.
 */
#include "commands/install_folder/install_folder_lock.hpp"

#include "commands/install_folder/owned_folders.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "platform/file_identity.hpp"
#include "platform/sha256.hpp"
#include "text/path_text.hpp"

#include <cctype>

namespace veltrane {

std::filesystem::path install_folder_lock_path(const std::filesystem::path& install_dir) {
    auto staging = staging_folder_for(install_dir);
    // Resolved so that two spellings of one folder share a lock; if resolving fails, the path's
    // own text is used.
    auto key = path_text(platform::resolved_path(staging).value_or(staging));
#ifdef _WIN32
    // Windows ignores letter case in paths, so both spellings must hash alike.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
    // Sixteen hex digits of the hash keep the name short and fixed in length.
    auto name = "install-" + platform::sha256_hex(key).substr(0, 16) + ".lock";
    return settings_path().parent_path() / name;
}

std::expected<GameWorkLease, std::string>
begin_install_folder_work(GameWork work, const std::filesystem::path& install_dir) {
    return begin_game_work(work, install_folder_lock_path(install_dir));
}

} // namespace veltrane

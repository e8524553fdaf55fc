#include "commands/game/install_path_commands.hpp"

#include "commands/game/path_rules.hpp"
#include "commands/game_work/game_work_guard.hpp"
#include "commands/install_folder/install_folder_lock.hpp"
#include "commands/install_folder/settled_install_folder.hpp"
#include "commands/settings/launcher_settings.hpp"

namespace veltrane {
namespace {

std::expected<void, std::string> store_install_path(const std::string& path) {
    if (auto ok = check_install_path_text(path); !ok)
        return ok;
    return store_settings_member("install_path", json::make_string(path));
}

} // namespace

std::string get_install_path() {
    return path_text(resolve_install_path());
}

std::expected<void, std::string> set_install_path(const std::string& path) {
    // The old folder's cut-short install is put right while it is still the one looked after,
    // before this change holds the guard the recovery takes.
    auto install_dir = resolve_install_path();
    if (auto settled = settle_install_folder(install_dir); !settled)
        return std::unexpected(settled.error());
    // A download or an uninstall under way, here or in another launcher process, keeps the
    // folder it started with.
    auto lease = begin_install_folder_work(GameWork::install_path, install_dir);
    if (!lease)
        return std::unexpected(lease.error());
    auto r = store_install_path(path);
    lease->finish(r);
    return r;
}

} // namespace veltrane

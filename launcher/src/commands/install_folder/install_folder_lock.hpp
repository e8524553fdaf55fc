#pragma once
// The lock that keeps two launcher processes from working on one install folder at once: a
// download, an uninstall, an install-folder change and the settling of a cut-short install each
// hold it. It covers the folder that holds the install folder with its staging and rollback
// folders, since those are shared by every install folder there.

#include "commands/game_work/game_work_guard.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace veltrane {

// The lock file: in the launcher's data folder (beside the settings file), named after the
// resolved staging folder of `install_dir` (letter case folded on Windows).
std::filesystem::path install_folder_lock_path(const std::filesystem::path& install_dir);

// begin_game_work with the install folder's lock file.
std::expected<GameWorkLease, std::string>
begin_install_folder_work(GameWork work, const std::filesystem::path& install_dir);

} // namespace veltrane

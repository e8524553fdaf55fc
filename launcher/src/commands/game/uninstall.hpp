#pragma once
// Removing what the launcher put on the machine: the game alone, or everything and then the
// launcher itself through its uninstaller.

#include "commands/game/uninstall_safety.hpp"
#include "commands/game_work/game_running.hpp"
#include "dispatch/app_handle.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace veltrane {

// Deletes the install folder on the blocking-work pool and waits for it. Refuses while a game
// download or the game runs and when the folder does not pass the safety rules; a folder that
// is not there is fine.
std::expected<void, std::string> uninstall_game_in(const LauncherFolders& folders,
                                                   const RunningCheck& running);

struct LauncherProgram {
    // The launcher's own executable, or the reason it cannot be found.
    std::expected<std::filesystem::path, std::string> executable;
    // Ends the launcher with this exit code.
    std::function<void(int code)> exit;
};

// Deletes the install folder (when it passes the safety rules), the launcher data folder and the
// application data folder, ignoring failures; then starts uninstall.exe beside the launcher and
// ends the launcher with exit code 0. Refuses while a game download or the game runs, before
// anything is deleted.
std::expected<void, std::string> uninstall_everything_in(const LauncherFolders& folders,
                                                         const RunningCheck& running,
                                                         const LauncherProgram& program);

// The folders of this user and this launcher; `app_data_dir` as the shell gives it.
LauncherFolders launcher_folders(std::optional<std::filesystem::path> app_data_dir);

// The commands.
std::expected<void, std::string> uninstall_game();
std::expected<void, std::string> uninstall_everything(const AppHandle& app);

} // namespace veltrane

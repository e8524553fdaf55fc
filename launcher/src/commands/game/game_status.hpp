#pragma once
// What the page polls: whether the game is installed, whether it runs, which build is installed.

#include "commands/game_work/game_running.hpp"
#include "commands/install_folder/settled_install_folder.hpp"
#include "json/write.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrane {

struct GameStatus {
    bool installed = false;
    bool running = false;
    std::string version; // "not installed", the installed manifest's version, or "unknown"
    std::string install_path;
};

json::Ordered game_status_to_ordered(const GameStatus& status);

// The "version" member of installed_manifest.json in `install_dir` when it is a JSON string; the
// rest of the document is not looked at.
std::optional<std::string> read_installed_version_text(const SettledInstallFolder& install_dir);
// The same in the settings' install folder; none when it cannot be settled.
std::optional<std::string> read_installed_version_text();

// Whether an entry named Veltrane.exe (file or folder, links followed) is in `install_dir`.
bool game_installed_in(const SettledInstallFolder& install_dir);

// The status of the game in `install_dir`; `running` is asked in every case. An install that a
// run cut short left behind is put right first; when that fails, its error is the answer.
std::expected<GameStatus, std::string> game_status_in(const std::filesystem::path& install_dir,
                                                      const RunningCheck& running);

// The command: the install folder from the settings, the system's running check.
std::expected<GameStatus, std::string> get_game_status();

} // namespace veltrane

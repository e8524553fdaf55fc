#pragma once
// Which folders the uninstall commands may delete. Only the launcher's own folders ever go: the
// game's install folder when it passes every rule below, the launcher data folder and the
// application data folder.

#include <filesystem>
#include <optional>
#include <vector>

namespace veltrane {

struct LauncherFolders {
    std::filesystem::path install_dir;         // from the settings
    std::filesystem::path default_install_dir; // where the launcher installs by default
    std::optional<std::filesystem::path> launcher_data_dir; // the folder of the settings file
    std::optional<std::filesystem::path> app_data_dir;      // the shell's folder
    // Folders that must survive any uninstall, with everything above them: the user's home and
    // per-user data folders, the launcher's own program folder.
    std::vector<std::filesystem::path> protected_dirs;
};

// `ancestor` is `path` itself or one of the folders above it (both made absolute and normal).
bool is_same_or_inside(const std::filesystem::path& path, const std::filesystem::path& ancestor);

// The install folder may be deleted when all of these hold:
// - its path is absolute and holds no NUL character;
// - its lower-cased text contains "veltrane" or "kess";
// - once links are resolved it is not a root and not (nor above) a protected folder, the launcher
//   data folder or the application data folder;
// - it is the launcher's: the default install folder or inside the launcher data folder, or it
//   holds Veltrane.exe or installed_manifest.json, or it is empty.
bool install_dir_deletable(const LauncherFolders& folders);

// The launcher data folder may be deleted when it is absolute, named "Veltrane" and not (nor above)
// a protected folder.
bool launcher_data_dir_deletable(const std::filesystem::path& dir, const LauncherFolders& folders);

// The application data folder may be deleted when it is absolute, named by the application
// identifier and not (nor above) a protected folder.
bool app_data_dir_deletable(const std::filesystem::path& dir, const LauncherFolders& folders);

} // namespace veltrane

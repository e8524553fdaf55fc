#include "commands/game/uninstall_safety.hpp"

#include "commands/game/path_rules.hpp"
#include "commands/game_builds/installed_manifest.hpp"
#include "commands/game_work/game_running.hpp"
#include "config/app_identity.hpp"
#include "platform/file_identity.hpp"
#include "platform/files.hpp"
#include "text/path_text.hpp"

#include <algorithm>

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// Absolute, normal, links resolved as far as the path exists; empty when that fails.
fs::path resolved(const fs::path& p) {
    return platform::resolved_path(p).value_or(fs::path());
}

std::string component_key(const fs::path& component) {
#ifdef _WIN32
    return lower_case(path_text(component)); // Windows folders compare without letter case
#else
    return component.native();
#endif
}

bool holds_nul(const fs::path& p) {
    return p.native().find(fs::path::value_type{}) != fs::path::string_type::npos;
}

bool is_root(const fs::path& p) {
    return !p.has_relative_path() || p.relative_path() == fs::path(".");
}

bool is_empty_folder(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && fs::is_empty(dir, ec) && !ec;
}

// `dir` is, or contains, one of the folders that must survive.
bool covers_protected(const fs::path& dir, const std::vector<fs::path>& guarded) {
    return std::ranges::any_of(guarded,
                               [&](const fs::path& p) { return is_same_or_inside(p, dir); });
}

bool sound_named_folder(const fs::path& dir, std::string_view name,
                        const LauncherFolders& folders) {
    if (!dir.is_absolute() || holds_nul(dir) || path_text(dir.filename()) != name)
        return false;
    fs::path real = resolved(dir);
    return !real.empty() && !is_root(real) && !covers_protected(real, folders.protected_dirs);
}

} // namespace

bool is_same_or_inside(const fs::path& path, const fs::path& ancestor) {
    fs::path p = resolved(path), a = resolved(ancestor);
    if (p.empty() || a.empty())
        return false;
    auto pi = p.begin();
    for (auto ai = a.begin(); ai != a.end(); ++ai, ++pi) {
        if (ai->empty())
            continue; // the empty last element of a path with a trailing separator
        if (pi == p.end() || component_key(*ai) != component_key(*pi))
            return false;
    }
    return true;
}

bool install_dir_deletable(const LauncherFolders& f) {
    const fs::path& dir = f.install_dir;
    // The name must hold for the folder the system will delete: "Game/Veltrane/.." names Game,
    // and Windows removes the ".." without looking whether "Veltrane" is there.
    if (!dir.is_absolute() || holds_nul(dir) || !looks_like_game_folder(dir.lexically_normal()))
        return false;
    fs::path real = resolved(dir);
    if (real.empty() || is_root(real))
        return false;
    std::vector<fs::path> guarded = f.protected_dirs;
    if (f.launcher_data_dir)
        guarded.push_back(*f.launcher_data_dir);
    if (f.app_data_dir)
        guarded.push_back(*f.app_data_dir);
    if (covers_protected(real, guarded))
        return false;
    bool launchers_own = is_same_or_inside(real, f.default_install_dir) ||
                         (f.launcher_data_dir && is_same_or_inside(real, *f.launcher_data_dir));
    return launchers_own || platform::metadata_readable(real / game_executable_name) ||
           platform::metadata_readable(installed_manifest_path(real)) || is_empty_folder(real);
}

bool launcher_data_dir_deletable(const fs::path& dir, const LauncherFolders& folders) {
    return sound_named_folder(dir, "Veltrane", folders);
}

bool app_data_dir_deletable(const fs::path& dir, const LauncherFolders& folders) {
    return sound_named_folder(dir, application_identifier, folders);
}

} // namespace veltrane

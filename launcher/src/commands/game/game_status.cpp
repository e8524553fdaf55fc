/*
 * Reports the game's install state, run state and installed version for the page. game_status_in
 * first settles the install folder, then looks for the executable, asks the running check, and
 * reads the version from the installed manifest only when the executable is there. get_game_status
 * applies this to the settings' folder.
 */
#include "commands/game/game_status.hpp"

#include "commands/game_builds/installed_manifest.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "platform/files.hpp"

namespace veltrane {

json::Ordered game_status_to_ordered(const GameStatus& s) {
    json::Ordered o = json::Ordered::object();
    o["installed"] = s.installed;
    o["running"] = s.running;
    o["version"] = s.version;
    o["install_path"] = s.install_path;
    return o;
}

std::optional<std::string> read_installed_version_text(const SettledInstallFolder& install_dir) {
    auto text = read_installed_manifest_text(install_dir.path());
    if (!text)
        return std::nullopt;
    auto doc = json::parse(*text);
    // A manifest that fails to parse or is not an object gives no version, just like a missing
    // one.
    if (!doc || doc->kind != json::Kind::object)
        return std::nullopt;
    const json::Value* version = json::find_last(*doc, "version");
    if (!version || version->kind != json::Kind::string)
        return std::nullopt;
    return version->text;
}

std::optional<std::string> read_installed_version_text() {
    auto install_dir = settled_install_folder();
    if (!install_dir)
        return std::nullopt;
    return read_installed_version_text(*install_dir);
}

bool game_installed_in(const SettledInstallFolder& install_dir) {
    return platform::metadata_readable(install_dir.path() / game_executable_name);
}

std::expected<GameStatus, std::string> game_status_in(const std::filesystem::path& install_dir,
                                                      const RunningCheck& running) {
    auto settled = settle_install_folder(install_dir);
    if (!settled)
        return std::unexpected(settled.error());
    GameStatus status;
    status.installed = game_installed_in(*settled);
    status.running = running();
    // An installed game with no readable version shows "unknown"; without the executable the
    // manifest is not read at all.
    status.version = status.installed ? read_installed_version_text(*settled).value_or("unknown")
                                      : "not installed";
    // The path is shown as given, not as the settled folder's path.
    status.install_path = path_text(install_dir);
    return status;
}

std::expected<GameStatus, std::string> get_game_status() {
    return game_status_in(resolve_install_path(), is_game_running);
}

} // namespace veltrane

#pragma once
// The player's settings file launcher_settings.json in the launcher data folder: its record and
// two JSON forms (launcher_settings.cpp), and the one place that reads and writes the file, with
// the page's two commands on it (settings_file.cpp).

#include "text/path_text.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

struct LauncherSettings {
    std::string install_path;
    std::string build_channel;
    bool auto_update = true;
    bool sound_effects = true;
    bool minimize_to_tray = false;
};

enum class JsonForm { indented, compact };

// The folder Veltrane in LocalAppData; none when the per-user folders cannot be found.
std::optional<std::filesystem::path> launcher_data_folder();
std::filesystem::path settings_path();
std::filesystem::path default_install_path();
LauncherSettings default_settings();

std::expected<LauncherSettings, std::string> launcher_settings_from_json(std::string_view text);
std::expected<LauncherSettings, std::string> launcher_settings_from_json(const json::Value& value);
json::Ordered launcher_settings_to_ordered(const LauncherSettings& settings);
std::string launcher_settings_to_json(const LauncherSettings& settings, JsonForm form);

// The file's one form for any object: indented, the record's members first in the record's order
// (of a repeated key the last), then the other members in their order.
std::string settings_file_text(const json::Value& object);

// The file's readers. `read_settings_file` says what went wrong ("Failed to read settings: ...",
// "Failed to parse settings: ..."); a missing file gives the defaults.
std::expected<LauncherSettings, std::string> read_settings_file();
// Never fail: defaults on any problem with the file.
LauncherSettings load_settings();
// Only the file's last install_path member counts, so a bad other member does not move the game.
// A member that is no text, or holds a control character, counts as absent: the default folder.
std::filesystem::path resolve_install_path();

// An install folder text with a NUL ("Install path must not contain a NUL character.") or another
// control character ("Install path must not contain a control character.") is refused wherever it
// would be stored: the system calls would use another folder than the one stored.
std::expected<void, std::string> check_install_path_characters(std::string_view text);

// The file's writers, one at a time within the process: each creates the data folder ("Failed to
// create settings dir: ..."), writes launcher_settings.tmp ("Failed to write temp settings: ...")
// and renames it over the file ("Failed to save settings: ..."), so a failure leaves the file as it
// was. Both write `settings_file_text`'s form.
//
// Replaces the file with exactly `settings`.
std::expected<void, std::string> write_settings_file(const LauncherSettings& settings);
// Sets one member and keeps every other member of the file; a missing or unusable file counts as
// an empty object.
std::expected<void, std::string> store_settings_member(std::string_view key, json::Value value);

// The page's two commands. get_settings: the stored settings, the channel always reported as
// "playtest". save_settings: replaces the file with exactly `settings`, once its install folder
// has passed check_install_path_characters.
std::expected<LauncherSettings, std::string> get_settings();
std::expected<void, std::string> save_settings(const LauncherSettings& settings);

} // namespace veltrane

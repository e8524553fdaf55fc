/*
 * Locates the settings file and the default install folder, and reads and writes the settings
 * record. Reading starts from default_settings, so any member the file leaves out keeps its
 * default. The file's text puts the record's members first.
 */
#include "commands/settings/launcher_settings.hpp"

#include "platform/known_folders.hpp"
#include "json/record.hpp"

#include <array>

namespace veltrane {
namespace {

using json::field;
using json::Presence;

const json::Record<LauncherSettings>& settings_record() {
    // All five members are optional, so an empty object reads as the defaults.
    static const json::Record<LauncherSettings> record{
        "struct LauncherSettings",
        {
            field("install_path", &LauncherSettings::install_path, Presence::optional),
            field("build_channel", &LauncherSettings::build_channel, Presence::optional),
            field("auto_update", &LauncherSettings::auto_update, Presence::optional),
            field("sound_effects", &LauncherSettings::sound_effects, Presence::optional),
            field("minimize_to_tray", &LauncherSettings::minimize_to_tray, Presence::optional),
        }};
    return record;
}

// The record's members in the order every writer puts them first.
constexpr std::array<std::string_view, 5> record_keys{
    "install_path", "build_channel", "auto_update", "sound_effects", "minimize_to_tray"};

} // namespace

std::optional<std::filesystem::path> launcher_data_folder() {
    auto folders = platform::known_folders();
    if (!folders)
        return std::nullopt;
    // The data folder is placed under the per-user local application data folder.
    return folders->local_app_data / "Veltrane";
}

std::filesystem::path settings_path() {
    auto data = launcher_data_folder();
    // Without a data folder the bare file name is used, so it resolves against the current working
    // folder.
    return data ? *data / "launcher_settings.json"
                : std::filesystem::path("launcher_settings.json");
}

std::filesystem::path default_install_path() {
    auto data = launcher_data_folder();
    // Without a data folder the platform's fallback folder is the default install folder.
    return data ? *data / "Game" : platform::fallback_install_folder();
}

std::expected<void, std::string> check_install_path_characters(std::string_view text) {
    // NUL is checked first so that it gets its own message instead of the general
    // control-character one.
    if (text.find('\0') != std::string_view::npos)
        return std::unexpected("Install path must not contain a NUL character.");
    if (holds_control_character(text))
        return std::unexpected("Install path must not contain a control character.");
    return {};
}

LauncherSettings default_settings() {
    // Defaults: the default install folder as text, channel "playtest", auto update and sound
    // effects on, minimize to tray off.
    return LauncherSettings{path_text(default_install_path()), "playtest", true, true, false};
}

std::expected<LauncherSettings, std::string> launcher_settings_from_json(const json::Value& value) {
    return json::read_record(value, settings_record(), default_settings());
}

std::expected<LauncherSettings, std::string> launcher_settings_from_json(std::string_view text) {
    return json::read_record_text(text, settings_record(), default_settings());
}

json::Ordered launcher_settings_to_ordered(const LauncherSettings& s) {
    json::Ordered o = json::Ordered::object();
    o["install_path"] = s.install_path;
    o["build_channel"] = s.build_channel;
    o["auto_update"] = s.auto_update;
    o["sound_effects"] = s.sound_effects;
    o["minimize_to_tray"] = s.minimize_to_tray;
    return o;
}

std::string launcher_settings_to_json(const LauncherSettings& s, JsonForm form) {
    auto o = launcher_settings_to_ordered(s);
    return form == JsonForm::indented ? json::write_indented(o) : json::write_compact(o);
}

std::string settings_file_text(const json::Value& object) {
    json::Ordered o = json::Ordered::object();
    // The first pass places the five record keys in record order, each with its last value when
    // the key repeats.
    for (auto key : record_keys)
        if (const json::Value* member = json::find_last(object, key))
            o[std::string(key)] = json::to_ordered(*member);
    for (const auto& [key, value] : object.members)
        o[key] = json::to_ordered(value); // a record member already placed keeps its place
    return json::write_indented(o);
}

} // namespace veltrane

#include "commands/settings/launcher_settings.hpp"

#include "platform/files.hpp"
#include "platform/known_folders.hpp"
#include "json/record.hpp"

namespace veltrane {
namespace {

using json::field;
using json::Presence;

const json::Record<LauncherSettings>& settings_record() {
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

std::filesystem::path temp_settings_path() {
    auto p = settings_path();
    p.replace_extension("tmp");
    return p;
}

} // namespace

std::optional<std::filesystem::path> launcher_data_folder() {
    auto folders = platform::known_folders();
    if (!folders)
        return std::nullopt;
    return folders->local_app_data / "Veltrane";
}

std::filesystem::path settings_path() {
    auto data = launcher_data_folder();
    return data ? *data / "launcher_settings.json"
                : std::filesystem::path("launcher_settings.json");
}

std::filesystem::path default_install_path() {
    auto data = launcher_data_folder();
    return data ? *data / "Game" : platform::fallback_install_folder();
}

LauncherSettings default_settings() {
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

LauncherSettings load_settings() {
    auto path = settings_path();
    if (!platform::metadata_readable(path))
        return default_settings();
    auto text = platform::read_file(path);
    if (!text)
        return default_settings();
    auto settings = launcher_settings_from_json(*text);
    return settings ? *settings : default_settings();
}

std::filesystem::path resolve_install_path() {
    auto text = platform::read_file(settings_path());
    if (!text)
        return default_install_path();
    auto doc = json::parse(*text);
    if (!doc)
        return default_install_path();
    const json::Value* member = json::find_last(*doc, "install_path");
    if (!member || member->kind != json::Kind::string)
        return default_install_path();
    return path_from_text(member->text);
}

std::expected<void, std::string> create_settings_dir() {
    auto dir = settings_path().parent_path();
    if (auto r = platform::create_directories(dir); !r)
        return std::unexpected("Failed to create settings dir: " + r.error());
    return {};
}

std::expected<void, std::string> replace_settings_file(std::string_view text) {
    auto tmp = temp_settings_path();
    if (auto r = platform::write_file(tmp, text); !r)
        return std::unexpected("Failed to write temp settings: " + r.error());
    if (auto r = platform::rename_replace(tmp, settings_path()); !r)
        return std::unexpected("Failed to save settings: " + r.error());
    return {};
}

} // namespace veltrane

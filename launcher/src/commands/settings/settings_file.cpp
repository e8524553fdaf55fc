#include "commands/settings/launcher_settings.hpp"

#include "platform/files.hpp"
#include "text/path_text.hpp"
#include "text/utf8.hpp"

#include <mutex>
#include <optional>

namespace veltrane {
namespace {

// Writers read, change and replace the file through one temporary name: within the process they
// take turns, so neither a change nor the temporary file is lost to a concurrent one.
std::mutex& writer_lock() {
    static std::mutex lock;
    return lock;
}

// The file's text; none when it is not there.
std::expected<std::optional<std::string>, std::string> settings_text() {
    auto path = settings_path();
    if (!platform::metadata_readable(path))
        return std::optional<std::string>{};
    auto text = platform::read_file(path);
    if (!text)
        return std::unexpected(text.error());
    return std::optional<std::string>{std::move(*text)};
}

// The file as a generic object; an empty object when it is missing or unusable.
json::Value settings_object() {
    auto text = settings_text();
    if (!text || !*text)
        return json::make_object();
    auto doc = json::parse(**text);
    if (!doc || doc->kind != json::Kind::object)
        return json::make_object();
    return std::move(*doc);
}

std::expected<void, std::string> create_settings_dir() {
    if (auto r = platform::create_directories(settings_path().parent_path()); !r)
        return std::unexpected("Failed to create settings dir: " + r.error());
    return {};
}

std::expected<void, std::string> replace_settings_file(std::string_view text) {
    auto path = settings_path();
    auto tmp = path;
    tmp.replace_extension("tmp");
    if (auto r = platform::write_file(tmp, text); !r)
        return std::unexpected("Failed to write temp settings: " + r.error());
    if (auto r = platform::rename_replace(tmp, path); !r)
        return std::unexpected("Failed to save settings: " + r.error());
    return {};
}

} // namespace

std::expected<LauncherSettings, std::string> read_settings_file() {
    auto text = settings_text();
    if (!text)
        return std::unexpected("Failed to read settings: " + text.error());
    if (!*text)
        return default_settings();
    if (!text::is_valid_utf8(**text))
        return std::unexpected("Failed to read settings: stream did not contain valid UTF-8");
    auto settings = launcher_settings_from_json(**text);
    if (!settings)
        return std::unexpected("Failed to parse settings: " + settings.error());
    return settings;
}

LauncherSettings load_settings() {
    return read_settings_file().value_or(default_settings());
}

std::filesystem::path resolve_install_path() {
    json::Value object = settings_object();
    const json::Value* member = json::find_last(object, "install_path");
    // A control character (a NUL above all) would make the system calls use another folder than
    // the one stored: such a value is no folder, as one of another type is not.
    if (!member || member->kind != json::Kind::string || holds_control_character(member->text))
        return default_install_path();
    return path_from_text(member->text);
}

std::expected<void, std::string> write_settings_file(const LauncherSettings& settings) {
    std::lock_guard hold(writer_lock());
    if (auto r = create_settings_dir(); !r)
        return r;
    return replace_settings_file(launcher_settings_to_json(settings, JsonForm::indented));
}

std::expected<void, std::string> store_settings_member(std::string_view key, json::Value value) {
    std::lock_guard hold(writer_lock());
    if (auto r = create_settings_dir(); !r)
        return r;
    json::Value object = settings_object();
    std::erase_if(object.members, [&](const json::Member& m) { return m.first == key; });
    object.members.emplace_back(std::string(key), std::move(value));
    return replace_settings_file(settings_file_text(object));
}

std::expected<LauncherSettings, std::string> get_settings() {
    auto settings = read_settings_file();
    if (settings)
        settings->build_channel = "playtest";
    return settings;
}

std::expected<void, std::string> save_settings(const LauncherSettings& settings) {
    // The page sends the install folder back with the other settings: it passes the same test of
    // its characters as when it is set on its own.
    if (auto ok = check_install_path_characters(settings.install_path); !ok)
        return ok;
    return write_settings_file(settings);
}

} // namespace veltrane

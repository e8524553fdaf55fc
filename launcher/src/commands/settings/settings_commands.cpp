#include "commands/settings/settings_commands.hpp"

#include "platform/files.hpp"
#include "text/utf8.hpp"

namespace veltrane {

std::expected<LauncherSettings, std::string> get_settings() {
    auto path = settings_path();
    if (!platform::metadata_readable(path))
        return default_settings();
    auto text = platform::read_file(path);
    if (!text)
        return std::unexpected("Failed to read settings: " + text.error());
    if (!text::is_valid_utf8(*text))
        return std::unexpected("Failed to read settings: stream did not contain valid UTF-8");
    auto settings = launcher_settings_from_json(*text);
    if (!settings)
        return std::unexpected("Failed to parse settings: " + settings.error());
    if (settings->build_channel != "playtest")
        settings->build_channel = "playtest";
    return settings;
}

std::expected<void, std::string> save_settings(const LauncherSettings& settings) {
    if (auto r = create_settings_dir(); !r)
        return r;
    return replace_settings_file(launcher_settings_to_json(settings, JsonForm::indented));
}

} // namespace veltrane

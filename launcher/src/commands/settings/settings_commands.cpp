#include "commands/settings/settings_commands.hpp"

namespace veltrane {

std::expected<LauncherSettings, std::string> get_settings() {
    auto settings = read_settings_file();
    if (settings)
        settings->build_channel = "playtest";
    return settings;
}

std::expected<void, std::string> save_settings(const LauncherSettings& settings) {
    return write_settings_file(settings);
}

} // namespace veltrane

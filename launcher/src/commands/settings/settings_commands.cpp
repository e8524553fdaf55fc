#include "commands/settings/settings_commands.hpp"

namespace veltrane {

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

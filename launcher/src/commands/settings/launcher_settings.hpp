#pragma once
// The player's settings file launcher_settings.json in the launcher data folder, its record, its
// two JSON forms, its readers, and the rule by which the writers replace it.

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

// Never fail: defaults on any problem with the file.
LauncherSettings load_settings();
std::filesystem::path resolve_install_path();

// The replacement rule, in two steps so that each writer can put its own work between them.
// Step 1: create the settings folder ("Failed to create settings dir: ...").
std::expected<void, std::string> create_settings_dir();
// Steps 2 and 3: write launcher_settings.tmp ("Failed to write temp settings: ...") and rename it
// over launcher_settings.json ("Failed to save settings: ...").
std::expected<void, std::string> replace_settings_file(std::string_view text);

} // namespace veltrane

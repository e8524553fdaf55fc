#pragma once
#include "commands/settings/launcher_settings.hpp"

#include <expected>
#include <string>

namespace veltrane {

// The stored settings; the channel is always reported as "playtest".
std::expected<LauncherSettings, std::string> get_settings();

// Replaces the settings file with exactly `settings`.
std::expected<void, std::string> save_settings(const LauncherSettings& settings);

} // namespace veltrane

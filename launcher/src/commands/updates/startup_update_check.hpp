#pragma once
#include "commands/settings/launcher_settings.hpp"
#include "commands/updates/update_check.hpp"
#include "dispatch/app_handle.hpp"

#include <functional>
#include <memory>
#include <string>

namespace veltrane {

// The update check at start-up: when the settings' auto_update is on, checks the stored channel
// and sends `update-available` with the UpdateInfo to the page when an update is available.
// Runs on a worker thread; reports nothing on failure.
void startup_update_check(const std::shared_ptr<const AppHandle>& app);

// The same with its inputs given: the settings, the context to check against and the sender.
using EmitEvent = std::function<void(const std::string& event, const std::string& payload_json)>;
void startup_update_check_with(
    const LauncherSettings& settings,
    const std::function<std::expected<UpdateContext, std::string>()>& context,
    const EmitEvent& emit);

} // namespace veltrane

#pragma once
#include "main/app_handle.hpp"

#include <memory>

namespace veltrane {

// The update check at start-up: when the settings' auto_update is on, checks the stored channel
// and sends `update-available` with the UpdateInfo to the page when an update is available.
// Runs on a worker thread; reports nothing on failure.
void startup_update_check(std::shared_ptr<const AppHandle> app);

} // namespace veltrane

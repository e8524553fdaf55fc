#pragma once
// download_update: brings the installed game to the newest build of a channel.

#include "commands/updates/download_progress.hpp"
#include "commands/updates/update_check.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace veltrane {

// The whole run against explicit surroundings: the CDN, client and install folder of `context`,
// the counters to keep, and the running-game test. Answers the installed build's version.
// Refused while another run or an uninstall is under way in this process.
std::expected<std::string, std::string>
run_download_update(const UpdateContext& context, const std::optional<std::string>& channel,
                    DownloadCounters& counters, const std::function<bool()>& game_running);

} // namespace veltrane

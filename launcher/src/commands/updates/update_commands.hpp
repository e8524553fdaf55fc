#pragma once
// The update commands' bodies on the process-wide configuration, client, install folder and
// download counters.

#include "commands/updates/update_info.hpp"
#include "json/value.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace veltrane {

// check_updates of the channel, "stable" when none is given, the manifests read with `reader`.
std::expected<UpdateInfo, std::string> check_for_updates(const std::optional<std::string>& channel,
                                                         std::shared_ptr<json::Parser> reader);

// The installed build's version, or "not installed".
std::string get_installed_version(const std::filesystem::path& install_dir);
std::string get_installed_version();

std::expected<std::string, std::string> download_update(const std::optional<std::string>& channel,
                                                        std::shared_ptr<json::Parser> reader);

} // namespace veltrane

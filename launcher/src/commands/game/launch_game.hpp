#pragma once
// Starting the game from the install folder with the player's session and the server addresses in
// its environment.

#include "config/launcher_config.hpp"
#include "http/http_client.hpp"
#include "platform/processes.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrane {

// The variables given to the game, in the order they are set: the two tokens unchanged, the server
// host, port and key, the hub address when not empty, and the two outside-service values (trimmed)
// only when both are non-empty once trimmed.
std::vector<platform::EnvVar> game_environment(const std::string& access_token,
                                               const std::string& refresh_token,
                                               const LauncherConfig& config,
                                               const std::string& hub_address);

// Starts Veltrane.exe in `install_dir` detached and without a console; the hub.json request is
// bounded by `hub_timeouts`. Every call starts another instance.
std::expected<void, std::string> launch_game_in(const std::filesystem::path& install_dir,
                                                const LauncherConfig& config,
                                                const http::Timeouts& hub_timeouts,
                                                const std::string& access_token,
                                                const std::string& refresh_token);

// The command: the install folder from the settings, the process-wide configuration, a 4 s limit.
std::expected<void, std::string> launch_game(const std::string& access_token,
                                             const std::string& refresh_token);

} // namespace veltrane

/*
 * Starts the installed game with its settings passed as environment variables. launch_game sets a
 * four-second whole-request limit for the hub lookup and hands the settings' install folder and
 * the config to launch_game_in, which settles the folder, checks for the executable, resolves the
 * hub address and starts the program without a console.
 */
#include "commands/game/launch_game.hpp"

#include "commands/game/game_status.hpp"
#include "commands/game/hub_address.hpp"
#include "commands/game/server_url.hpp"
#include "commands/game_work/game_running.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "text/utf8.hpp"

namespace veltrane {

std::vector<platform::EnvVar> game_environment(const std::string& access_token,
                                               const std::string& refresh_token,
                                               const LauncherConfig& config,
                                               const std::string& hub_address) {
    // The game server address is split so host and port go in separate variables.
    auto server = split_server_url(config.nakama_url);
    std::vector<platform::EnvVar> env{
        {"KESS_AUTH_TOKEN", access_token},      {"KESS_REFRESH_TOKEN", refresh_token},
        {"KESS_NAKAMA_HOST", server.host},      {"KESS_NAKAMA_PORT", server.port},
        {"KESS_NAKAMA_KEY", config.nakama_key},
    };
    // When neither the CDN nor the config gives a hub address, the variable is left out rather
    // than set empty.
    if (!hub_address.empty())
        env.push_back({"KESS_HUB_ADDRESS", hub_address});
    std::string endpoint = text::trim(config.tolvane_endpoint);
    std::string key = text::trim(config.tolvane_key);
    // Endpoint and key go in only as a pair: with either blank after trimming, neither is set.
    if (!endpoint.empty() && !key.empty()) {
        env.push_back({"KESS_TOLVANE_ENDPOINT", endpoint});
        env.push_back({"KESS_TOLVANE_KEY", key});
    }
    return env;
}

std::expected<void, std::string> launch_game_in(const std::filesystem::path& install_dir,
                                                const LauncherConfig& config,
                                                const http::Timeouts& hub_timeouts,
                                                const std::string& access_token,
                                                const std::string& refresh_token) {
    auto settled = settle_install_folder(install_dir);
    if (!settled)
        return std::unexpected(settled.error());
    if (!game_installed_in(*settled))
        return std::unexpected("Game not installed. Please download first.");
    // The hub lookup comes after the install check, so a missing game fails without a network
    // request.
    std::string hub = resolve_hub_address(config, hub_timeouts);
    platform::StartOptions options;
    options.env = game_environment(access_token, refresh_token, config, hub);
    options.no_console = true;
    if (auto started = platform::start_program(settled->path() / game_executable_name, options);
        !started)
        return std::unexpected("Failed to launch game: " + started.error());
    return {};
}

std::expected<void, std::string> launch_game(const std::string& access_token,
                                             const std::string& refresh_token) {
    http::Timeouts timeouts;
    timeouts.total = std::chrono::seconds(hub_fetch_timeout_secs);
    return launch_game_in(resolve_install_path(), launcher_config(), timeouts, access_token,
                          refresh_token);
}

} // namespace veltrane

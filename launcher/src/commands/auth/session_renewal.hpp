#pragma once
// Renewing a session from its refresh token, and signing out.

#include "commands/auth/session.hpp"
#include "commands/game_server/clock.hpp"
#include "commands/game_server/game_server_exchange.hpp"
#include "config/launcher_config.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

std::expected<Session, std::string> get_session(const LauncherConfig& config,
                                                const ClientOrError& client, const Clock& clock,
                                                std::string_view refresh_token);

// Tells the server that the player signs out, ending the refresh token too when one is given;
// answers once the request has ended, whatever its outcome.
void logout(const LauncherConfig& config, const ClientOrError& client,
            std::string_view access_token, std::string_view refresh_token = {});

} // namespace veltrane

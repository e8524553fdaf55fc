#pragma once
// Signing in and registering with an e-mail address against the game server.

#include "commands/auth/session.hpp"
#include "commands/game_server/clock.hpp"
#include "commands/game_server/game_server_exchange.hpp"
#include "config/launcher_config.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

std::expected<Session, std::string> login(const LauncherConfig& config, const ClientOrError& client,
                                          const Clock& clock, std::string_view email,
                                          std::string_view password);

// The `register` command (the name is a keyword in C++).
std::expected<Session, std::string>
register_account(const LauncherConfig& config, const ClientOrError& client, const Clock& clock,
                 std::string_view email, std::string_view password, std::string_view display_name);

} // namespace veltrane

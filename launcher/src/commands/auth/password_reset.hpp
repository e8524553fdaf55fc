#pragma once
// Password reset through the game server's procedures: the reset mail, then the confirmation with
// the code from it. Both carry the server key; neither has a development-mode branch.

#include "commands/game_server/game_server_exchange.hpp"
#include "config/launcher_config.hpp"
#include "json/record.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

// The reply of a server procedure: its answer as JSON text.
struct NakamaRpcResponse {
    std::optional<std::string> payload;
};

const json::Record<NakamaRpcResponse>& record_of(std::type_identity<NakamaRpcResponse>);
std::expected<NakamaRpcResponse, std::string> read_rpc_response(std::string_view body);

std::expected<void, std::string>
reset_password(const LauncherConfig& config, const ClientOrError& client, std::string_view email);

std::expected<void, std::string> confirm_password_reset(const LauncherConfig& config,
                                                        const ClientOrError& client,
                                                        std::string_view token,
                                                        std::string_view new_password);

// The confirmation procedure's answer: success only for an object whose `success` is true.
std::expected<void, std::string> reset_answer_outcome(std::string_view payload_text);

} // namespace veltrane

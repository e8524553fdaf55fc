#include "commands/auth/session_renewal.hpp"

#include "commands/auth/account_fetch.hpp"
#include "commands/game_server/game_server_requests.hpp"

namespace veltrane {

std::expected<Session, std::string> get_session(const LauncherConfig& config,
                                                const ClientOrError& client, const Clock& clock,
                                                std::string_view refresh_token) {
    if (config.dev_mode)
        return dev_session(dev_session_email, "Dev Commander", clock);
    if (!client)
        return std::unexpected(client.error());
    auto reply = exchange(*client, session_refresh_request(config, refresh_token));
    if (!reply)
        return std::unexpected("Network error: " + reply.error());
    if (!reply->succeeded())
        return std::unexpected("Session expired. Please log in again.");
    if (reply->body_error)
        return std::unexpected("Parse error: " + *reply->body_error);
    auto renewed = read_auth_response(reply->body);
    if (!renewed)
        return std::unexpected("Parse error: " + renewed.error());
    auto account = fetch_account(config, *client, renewed->token);
    if (!account)
        return std::unexpected(account.error());
    return Session{renewed->token,
                   renewed->refresh_token.value_or(std::string(refresh_token)),
                   account_user_id(*account),
                   account_display_name(*account),
                   "",
                   unix_seconds(clock()) + SESSION_LIFETIME_SECS};
}

void logout(const LauncherConfig& config, const ClientOrError& client,
            std::string_view access_token, std::string_view refresh_token) {
    if (config.dev_mode || !client)
        return;
    (void)exchange(*client, sign_out_request(config, access_token, refresh_token));
}

} // namespace veltrane

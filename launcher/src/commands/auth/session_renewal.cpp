/*
 * Renews a session from a refresh token and signs out. get_session trades the refresh token for a
 * new access token, fetches the account with that token and builds the session from both replies;
 * development mode answers before any request. logout sends one sign-out request and ignores its
 * outcome.
 */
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
    auto renewed = read_reply(
        *client, session_refresh_request(config, refresh_token), "Network error: ",
        [](long) { return std::string("Session expired. Please log in again."); },
        read_auth_response);
    if (!renewed)
        return std::unexpected(renewed.error());
    auto account = fetch_account(config, *client, renewed->token);
    if (!account)
        return std::unexpected(account.error());
    // The caller's refresh token, not one from the renewal reply, is what server_session is given
    // here.
    return server_session(*renewed, refresh_token, *account, unix_seconds(clock()));
}

void logout(const LauncherConfig& config, const ClientOrError& client,
            std::string_view access_token, std::string_view refresh_token) {
    if (config.dev_mode || !client)
        return;
    (void)exchange(*client, sign_out_request(config, access_token, refresh_token));
}

} // namespace veltrane

/*
 * Fetches the account behind a session token through the game-server exchange, and builds a
 * launcher session from a sign-in reply plus that account.
 */
#include "commands/auth/account_fetch.hpp"

#include "commands/game_server/game_server_exchange.hpp"
#include "commands/game_server/game_server_requests.hpp"

namespace veltrane {

std::expected<NakamaAccount, std::string> fetch_account(const LauncherConfig& config,
                                                        const http::Client& client,
                                                        std::string_view access_token) {
    // Every refusal maps to one message, whatever the status number the lambda is given.
    return read_reply(
        client, account_request(config, access_token), "Account fetch error: ",
        [](long) { return std::string("Failed to fetch account details."); }, read_account);
}

Session server_session(const NakamaAuthResponse& auth, std::string_view kept_refresh_token,
                       const NakamaAccount& account, std::int64_t now) {
    // The e-mail slot is left empty, and the expiry is local time, now + SESSION_LIFETIME_SECS,
    // not a time from the reply.
    return Session{auth.token,
                   auth.refresh_token.value_or(std::string(kept_refresh_token)),
                   account_user_id(account),
                   account_display_name(account),
                   "",
                   now + SESSION_LIFETIME_SECS};
}

} // namespace veltrane

#include "commands/auth/account_fetch.hpp"

#include "commands/game_server/game_server_exchange.hpp"
#include "commands/game_server/game_server_requests.hpp"

namespace veltrane {

std::expected<NakamaAccount, std::string> fetch_account(const LauncherConfig& config,
                                                        const http::Client& client,
                                                        std::string_view access_token) {
    auto reply = exchange(client, account_request(config, access_token));
    if (!reply)
        return std::unexpected("Account fetch error: " + reply.error());
    if (!reply->succeeded())
        return std::unexpected("Failed to fetch account details.");
    if (reply->body_error)
        return std::unexpected("Parse error: " + *reply->body_error);
    auto account = read_account(reply->body);
    if (!account)
        return std::unexpected("Parse error: " + account.error());
    return account;
}

} // namespace veltrane

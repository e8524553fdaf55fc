#pragma once
// The account behind a session token, and the session a sign-in or renewal builds from it.

#include "commands/auth/nakama_records.hpp"
#include "commands/auth/session.hpp"
#include "config/launcher_config.hpp"
#include "http/http_client.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

// The account behind a session token: "Account fetch error: ..." when no answer came,
// "Failed to fetch account details." for a refusal, "Parse error: ..." for an unreadable reply.
std::expected<NakamaAccount, std::string> fetch_account(const LauncherConfig& config,
                                                        const http::Client& client,
                                                        std::string_view access_token);

// The server's tokens (`kept_refresh_token` when the reply brings none), the account's user id and
// display name, no e-mail address, valid for SESSION_LIFETIME_SECS from `now` (Unix seconds).
Session server_session(const NakamaAuthResponse& auth, std::string_view kept_refresh_token,
                       const NakamaAccount& account, std::int64_t now);

} // namespace veltrane

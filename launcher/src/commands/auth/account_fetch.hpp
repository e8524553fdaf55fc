#pragma once
#include "commands/auth/nakama_records.hpp"
#include "config/launcher_config.hpp"
#include "http/http_client.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

// The account behind a session token: "Account fetch error: ..." when no answer came,
// "Failed to fetch account details." for a refusal, "Parse error: ..." for an unreadable reply.
std::expected<NakamaAccount, std::string> fetch_account(const LauncherConfig& config,
                                                        const http::Client& client,
                                                        std::string_view access_token);

} // namespace veltrane

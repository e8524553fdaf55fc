#pragma once
// The signed-in session the page keeps, and the local one of development mode.

#include "commands/game_server/clock.hpp"
#include "json/write.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane {

inline constexpr std::int64_t SESSION_LIFETIME_SECS = 7200;
inline constexpr std::int64_t DEV_SESSION_LIFETIME_SECS = 86400;

// The e-mail address of a development session restored by get_session.
inline constexpr std::string_view dev_session_email = "dev@local";

struct Session {
    std::string access_token;
    std::string refresh_token;
    std::string user_id;
    std::string display_name;
    std::string email;
    std::int64_t expires_at = 0; // Unix seconds, UTC
};

json::Ordered session_to_ordered(const Session& session);
std::string session_to_json(const Session& session); // compact, keys in field order

// Fixed placeholder tokens and user id, the given name and address, valid for one day from now.
Session dev_session(std::string_view email, std::string_view display_name, const Clock& clock);

} // namespace veltrane

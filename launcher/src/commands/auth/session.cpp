/*
 * Turns a Session into ordered JSON for the page and builds the development-mode session;
 * session_to_json writes the members of session_to_ordered in the same order.
 */
#include "commands/auth/session.hpp"

namespace veltrane {

json::Ordered session_to_ordered(const Session& s) {
    json::Ordered o = json::Ordered::object();
    o["access_token"] = s.access_token;
    o["refresh_token"] = s.refresh_token;
    o["user_id"] = s.user_id;
    o["display_name"] = s.display_name;
    o["email"] = s.email;
    o["expires_at"] = s.expires_at;
    return o;
}

std::string session_to_json(const Session& session) {
    return json::write_compact(session_to_ordered(session));
}

// expires_at is now plus one day in Unix seconds; a clock at 1000 gives 87400.
Session dev_session(std::string_view email, std::string_view display_name, const Clock& clock) {
    return Session{"dev-token",        "dev-refresh",
                   "dev-user-00001",   std::string(display_name),
                   std::string(email), unix_seconds(clock()) + DEV_SESSION_LIFETIME_SECS};
}

} // namespace veltrane

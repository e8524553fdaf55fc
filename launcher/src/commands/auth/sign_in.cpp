/*
 * Signs a player in or registers a new account by e-mail with the game server, each ending in a
 * Session. Both go through authenticate, which sends the request and turns a refused status into a
 * fixed message after logging it. The account is then fetched with the new token and the session
 * built from the auth reply and the account. Development mode returns a local session before any
 * check or request.
 */
#include "commands/auth/sign_in.hpp"

#include "commands/auth/account_fetch.hpp"
#include "commands/game_server/game_server_requests.hpp"
#include "text/http_status.hpp"
#include "text/utf8.hpp"

#include <cstdio>
#include <fmt/format.h>

namespace veltrane {
namespace {

// Sends an authentication request and reads its reply. A refusal writes one standard-error line
// naming the status; the refused reply's body is neither shown nor written.
std::expected<NakamaAuthResponse, std::string> authenticate(const http::Client& client,
                                                            const http::Request& request,
                                                            std::string_view log_prefix,
                                                            std::string_view refused_message) {
    return read_reply(
        client, request, "Network error: ",
        [&](long status) {
            // The prefix carries the opening parenthesis that this format closes after the status
            // text.
            std::fputs(fmt::format("{}{})\n", log_prefix, text::status_text(status)).c_str(),
                       stderr);
            return std::string(refused_message);
        },
        read_auth_response);
}

} // namespace

std::expected<Session, std::string> login(const LauncherConfig& config, const ClientOrError& client,
                                          const Clock& clock, std::string_view email,
                                          std::string_view password) {
    if (config.dev_mode)
        return dev_session(email, "Dev Commander", clock);
    if (!client)
        return std::unexpected(client.error());
    auto auth = authenticate(*client, email_authentication_request(config, email, password),
                             "Login failed (HTTP ",
                             "Login failed. Please check your credentials and try again.");
    if (!auth)
        return std::unexpected(auth.error());
    auto account = fetch_account(config, *client, auth->token);
    if (!account)
        return std::unexpected(account.error());
    // An empty refresh token is passed, and the e-mail is set afterwards since server_session is
    // not given one.
    Session session = server_session(*auth, "", *account, unix_seconds(clock()));
    session.email = email;
    return session;
}

std::expected<Session, std::string>
register_account(const LauncherConfig& config, const ClientOrError& client, const Clock& clock,
                 std::string_view email, std::string_view password, std::string_view display_name) {
    // The name is trimmed before the development branch, so a development session carries the
    // trimmed name while a server session keeps the typed one.
    std::string trimmed = text::trim(display_name);
    if (config.dev_mode)
        return dev_session(email, trimmed, clock);
    // Length rules count Unicode scalars of the trimmed name: "  Al  " counts 2 and passes, "A"
    // counts 1 and fails.
    std::size_t name_length = text::scalar_count(trimmed);
    if (name_length < 2)
        return std::unexpected("Display name must be at least 2 characters.");
    if (name_length > 32)
        return std::unexpected("Display name must be 32 characters or fewer.");
    if (text::scalar_count(password) < 8)
        return std::unexpected("Password must be at least 8 characters.");
    if (!client)
        return std::unexpected(client.error());

    // The name is sent and kept as the player typed it; the trimmed form only served the check.
    auto auth =
        authenticate(*client, email_registration_request(config, email, password, display_name),
                     "Registration failed (HTTP ",
                     "Registration failed. Please check your details and try again.");
    if (!auth)
        return std::unexpected(auth.error());
    // The name update is sent only when the server reports a newly created account, and its result
    // is ignored; an existing account gets no update.
    if (auth->created.value_or(false))
        (void)exchange(*client, display_name_update_request(config, auth->token, display_name));
    // Time is read before the account fetch here, while login reads it after.
    std::int64_t now = unix_seconds(clock());
    auto account = fetch_account(config, *client, auth->token);
    if (!account)
        return std::unexpected(account.error());
    Session session = server_session(*auth, "", *account, now);
    // The session shows the name as typed even when the account reply holds another.
    session.display_name = display_name;
    session.email = email;
    return session;
}

} // namespace veltrane

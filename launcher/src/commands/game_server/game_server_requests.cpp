/*
 * Builds the HTTP requests sent to the game server, each from the config's server address and
 * either the server key or a session's access token. Requests with a body carry compact JSON with
 * an Authorization and a Content-Type header. Procedure calls wrap their JSON once more as a
 * string. Nothing here sends a request.
 */
#include "commands/game_server/game_server_requests.hpp"

#include "text/percent_encoding.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <sodium.h>

namespace veltrane {
namespace {

constexpr std::string_view json_type = "application/json";

std::string base64(std::string_view bytes) {
    // The encoded length counts a terminating NUL: 3 bytes give 4 characters plus the NUL, 5 in
    // all.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::string address(const LauncherConfig& config, std::string_view path_and_query) {
    // Plain concatenation with no separator added, so each path here starts with "/".
    return config.nakama_url + std::string(path_and_query);
}

http::Request with_json_body(std::string method, std::string url, std::string authorization,
                             std::string body) {
    return http::Request{
        std::move(method),
        std::move(url),
        {{"Authorization", std::move(authorization)}, {"Content-Type", std::string(json_type)}},
        std::move(body)};
}

} // namespace

std::string server_key_header(const LauncherConfig& config) {
    // Basic authentication with the server key as the user name and an empty password: the base64
    // of the key followed by ":".
    return "Basic " + base64(config.nakama_key + ":");
}

std::string server_key_header() {
    return server_key_header(launcher_config());
}

std::string bearer_header(std::string_view access_token) {
    return "Bearer " + std::string(access_token);
}

std::string json_object_body(std::vector<std::pair<std::string_view, std::string_view>> members) {
    // Sorting by key gives the same body text whatever order the members are listed in; a key
    // listed twice keeps only one of its values.
    std::ranges::sort(members, {}, &std::pair<std::string_view, std::string_view>::first);
    json::Ordered object = json::Ordered::object();
    for (const auto& [key, value] : members)
        object[std::string(key)] = std::string(value);
    return json::write_compact(object);
}

// A sign-in must never create an account: without create=false the server makes a new account for
// an unknown e-mail address instead of refusing it.
http::Request email_authentication_request(const LauncherConfig& config, std::string_view email,
                                           std::string_view password) {
    return with_json_body("POST", address(config, "/v2/account/authenticate/email?create=false"),
                          server_key_header(config),
                          json_object_body({{"email", email}, {"password", password}}));
}

http::Request email_registration_request(const LauncherConfig& config, std::string_view email,
                                         std::string_view password, std::string_view display_name) {
    // The display name is percent-encoded so that its spaces, "&" or "=" cannot break or extend
    // the query.
    return with_json_body("POST",
                          address(config, "/v2/account/authenticate/email?create=true&username=" +
                                              text::percent_encode(display_name)),
                          server_key_header(config),
                          json_object_body({{"email", email}, {"password", password}}));
}

http::Request display_name_update_request(const LauncherConfig& config,
                                          std::string_view access_token,
                                          std::string_view display_name) {
    // Authorised by the session's bearer token rather than the server key, so the change is made
    // to that session's account.
    return with_json_body("PUT", address(config, "/v2/account"), bearer_header(access_token),
                          json_object_body({{"display_name", display_name}}));
}

http::Request account_request(const LauncherConfig& config, std::string_view access_token) {
    // A GET without a body, so only the Authorization header is sent.
    return http::Request{"GET",
                         address(config, "/v2/account"),
                         {{"Authorization", bearer_header(access_token)}},
                         {}};
}

// The game server renews sessions at /v2/account/session/refresh; there is no renewal under
// /v2/account/authenticate/.
http::Request session_refresh_request(const LauncherConfig& config,
                                      std::string_view refresh_token) {
    // Authorised by the server key; the refresh token travels only in the body, under "token".
    return with_json_body("POST", address(config, "/v2/account/session/refresh"),
                          server_key_header(config), json_object_body({{"token", refresh_token}}));
}

// The server ends the refresh token only when it is named here; an empty one leaves it valid for
// its whole life.
http::Request sign_out_request(const LauncherConfig& config, std::string_view access_token,
                               std::string_view refresh_token) {
    // The access token is both the bearer and the body's "token".
    return with_json_body(
        "POST", address(config, "/v2/session/logout"), bearer_header(access_token),
        json_object_body({{"token", access_token}, {"refresh_token", refresh_token}}));
}

// The gateway takes a procedure's payload as a JSON string holding the payload text, and answers
// with the procedure's answer text under `payload`.
std::string procedure_body(const std::string& payload_text) {
    // The payload is encoded twice: {"email":"a@b"} becomes the JSON string "{\"email\":\"a@b\"}".
    return json::write_compact(json::Ordered(payload_text));
}

http::Request reset_mail_request(const LauncherConfig& config, std::string_view email) {
    auto request =
        with_json_body("POST", address(config, "/v2/rpc/reset_password"), server_key_header(config),
                       procedure_body(json_object_body({{"email", email}})));
    // Among these requests, only this procedure call also asks for a JSON answer, through an
    // Accept header.
    request.headers.push_back({"Accept", std::string(json_type)});
    return request;
}

http::Request reset_confirmation_request(const LauncherConfig& config, std::string_view token,
                                         std::string_view new_password) {
    // As with the reset mail, the token and new password travel inside the procedure's string
    // payload, authorised by the server key.
    return with_json_body(
        "POST", address(config, "/v2/rpc/confirm_password_reset"), server_key_header(config),
        procedure_body(json_object_body({{"token", token}, {"new_password", new_password}})));
}

// The server lists storage only for a session; the server key is what a caller without one can
// send.
http::Request news_listing_request(const LauncherConfig& config, std::uint32_t limit,
                                   std::string_view access_token) {
    // The limit is written into the query as a decimal number; an empty token picks the server key
    // header, any other the bearer header.
    return http::Request{"GET",
                         address(config, fmt::format("/v2/storage/news?limit={}", limit)),
                         {{"Authorization", access_token.empty() ? server_key_header(config)
                                                                 : bearer_header(access_token)}},
                         {}};
}

} // namespace veltrane

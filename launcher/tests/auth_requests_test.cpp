// What goes over the wire for each game-server request: method, address, headers in order, body.

#include "commands/game_server/game_server_exchange.hpp"
#include "commands/game_server/game_server_requests.hpp"
#include "support/scripted_http_server.hpp"
#include "text/percent_encoding.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <strings.h>

namespace veltrane {
namespace {

using test::HeaderList;
using test::ReceivedRequest;
using test::ScriptedHttpServer;

// A configured key with the whole Authorization value it must produce.
struct KeyCase {
    const char* key;
    const char* header;
};

class ServerKeyHeader : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ServerKeyHeader, IsBasicWithTheKeyAsUserName) {
    LauncherConfig config;
    config.nakama_key = GetParam().key;
    EXPECT_EQ(server_key_header(config), GetParam().header);
}

// The "defaultkey" value is the one repeated by `basic` below; an empty key and a key holding
// non-ASCII bytes still each give a Basic value.
INSTANTIATE_TEST_SUITE_P(
    Keys, ServerKeyHeader,
    ::testing::Values(KeyCase{"defaultkey", "Basic ZGVmYXVsdGtleTo="}, KeyCase{"", "Basic Og=="},
                      KeyCase{"zq7w-local-srv-token-replace-asap",
                              "Basic enE3dy1sb2NhbC1zcnYtdG9rZW4tcmVwbGFjZS1hc2FwOg=="},
                      KeyCase{"k\xC3\xABy", "Basic a8OreTo="}));

struct EncodeCase {
    const char* name;
    const char* encoded;
};

class DisplayNameEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(DisplayNameEncoding, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(text::percent_encode(GetParam().name), GetParam().encoded);
}

// Letters, digits and -._~ pass through; every other byte, including space, plus, ampersand, slash
// and percent, becomes %XX in uppercase hex, multi-byte characters one byte at a time, and an
// empty name stays empty.
INSTANTIATE_TEST_SUITE_P(
    Names, DisplayNameEncoding,
    ::testing::Values(EncodeCase{"Ace Pilot", "Ace%20Pilot"}, EncodeCase{" ", "%20"},
                      EncodeCase{"Zo\xC3\xAB", "Zo%C3%AB"}, EncodeCase{"a+b&c", "a%2Bb%26c"},
                      EncodeCase{"-._~AZaz09", "-._~AZaz09"},
                      EncodeCase{"/?=#%", "%2F%3F%3D%23%25"}, EncodeCase{"", ""}));

// The request as received, without the two headers that belong to the HTTP client.
HeaderList launcher_headers(const ReceivedRequest& r) {
    // Host and Content-Length are dropped whatever their case; the rest keep the order they
    // arrived in, so the comparison in the test also checks header order.
    HeaderList out;
    for (const auto& h : r.headers)
        if (strcasecmp(h.first.c_str(), "Host") != 0 &&
            strcasecmp(h.first.c_str(), "Content-Length") != 0)
            out.push_back(h);
    return out;
}

// One request builder with what the server must receive; `headers` lists only what
// launcher_headers leaves.
struct WireCase {
    const char* name;
    std::function<http::Request(const LauncherConfig&)> build;
    const char* method;
    const char* target;
    HeaderList headers;
    const char* body; // nullptr: no body
};

// The Authorization value for "defaultkey", the key that every wire case configures.
const std::string basic = "Basic ZGVmYXVsdGtleTo=";
const std::pair<std::string, std::string> json_type{"Content-Type", "application/json"};

void PrintTo(const WireCase& c, std::ostream* os) {
    *os << c.name;
}

class GameServerRequest : public ::testing::TestWithParam<WireCase> {};

TEST_P(GameServerRequest, GoesOverTheWireExactly) {
    const WireCase& c = GetParam();
    // The server answers 200 "{}" to anything, so each case checks only what was sent.
    ScriptedHttpServer server([](const ReceivedRequest&) { return test::scripted(200, "{}"); });
    LauncherConfig config;
    config.nakama_url = server.base_url();
    config.nakama_key = "defaultkey";
    auto client = http::make_client();
    ASSERT_TRUE(client);

    auto reply = exchange(*client, c.build(config));
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->status, 200);

    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, c.method);
    EXPECT_EQ(received[0].target, c.target);
    EXPECT_EQ(launcher_headers(received[0]), c.headers);
    // With a body, Content-Length must equal its byte length; without one the header may be absent
    // or "0", and nothing else.
    if (c.body) {
        EXPECT_EQ(received[0].body, c.body);
        EXPECT_EQ(received[0].header("Content-Length"), std::to_string(std::strlen(c.body)));
    } else {
        EXPECT_EQ(received[0].body, "");
        EXPECT_FALSE(received[0].header("Content-Length").has_value() &&
                     *received[0].header("Content-Length") != "0");
    }
}

INSTANTIATE_TEST_SUITE_P(
    NineRequests, GameServerRequest,
    ::testing::Values(
        WireCase{"EmailAuthentication",
                 [](const LauncherConfig& c) {
                     // The quote, backslash and newline in the password are escaped as JSON in the
                     // body; create=false marks a sign-in, and the address carries no other
                     // parameter.
                     return email_authentication_request(c, "pilot@example.com", "p\"ss\\w\n");
                 },
                 "POST",
                 "/v2/account/authenticate/email?create=false",
                 {{"Authorization", basic}, json_type},
                 R"({"email":"pilot@example.com","password":"p\"ss\\w\n"})"},
        WireCase{"Registration",
                 [](const LauncherConfig& c) {
                     // Registration sets create=true and puts the display name, percent-encoded
                     // with its leading blank, in the username parameter; the body holds only
                     // email and password.
                     return email_registration_request(c, "a@b.example", "password1",
                                                       " Zo\xC3\xAB +&");
                 },
                 "POST",
                 "/v2/account/authenticate/email?create=true&username=%20Zo%C3%AB%20%2B%26",
                 {{"Authorization", basic}, json_type},
                 R"({"email":"a@b.example","password":"password1"})"},
        WireCase{"DisplayNameUpdate",
                 [](const LauncherConfig& c) {
                     // The display name is sent untrimmed. Requests given an access token carry it
                     // as Bearer; the others carry the server key, as the news listing without a
                     // session shows.
                     return display_name_update_request(c, "tok-1", " Ace ");
                 },
                 "PUT",
                 "/v2/account",
                 {{"Authorization", "Bearer tok-1"}, json_type},
                 R"({"display_name":" Ace "})"},
        WireCase{"AccountFetch",
                 [](const LauncherConfig& c) { return account_request(c, "tok-1"); },
                 "GET",
                 "/v2/account",
                 {{"Authorization", "Bearer tok-1"}},
                 nullptr},
        WireCase{"SessionRenewal",
                 [](const LauncherConfig& c) { return session_refresh_request(c, "ref-1"); },
                 "POST",
                 "/v2/account/session/refresh",
                 {{"Authorization", basic}, json_type},
                 R"({"token":"ref-1"})"},
        WireCase{"SignOut",
                 [](const LauncherConfig& c) { return sign_out_request(c, "tok-1", "ref-1"); },
                 "POST",
                 "/v2/session/logout",
                 {{"Authorization", "Bearer tok-1"}, json_type},
                 R"({"refresh_token":"ref-1","token":"tok-1"})"},
        WireCase{"SignOutWithoutRefreshToken",
                 [](const LauncherConfig& c) { return sign_out_request(c, "tok-1", ""); },
                 "POST",
                 "/v2/session/logout",
                 {{"Authorization", "Bearer tok-1"}, json_type},
                 R"({"refresh_token":"","token":"tok-1"})"},
        WireCase{"ResetMail",
                 [](const LauncherConfig& c) { return reset_mail_request(c, "a@b.example"); },
                 "POST",
                 "/v2/rpc/reset_password",
                 {{"Authorization", basic}, json_type, {"Accept", "application/json"}},
                 R"("{\"email\":\"a@b.example\"}")"},
        WireCase{"ResetConfirmation",
                 [](const LauncherConfig& c) {
                     // Both procedure calls send their arguments as a JSON object serialized into
                     // a JSON string, and only the mail call adds Accept. Keys come in
                     // alphabetical order here and in the sign-out body, where an empty refresh
                     // token is still sent as "".
                     return reset_confirmation_request(c, "code-7", "new password");
                 },
                 "POST",
                 "/v2/rpc/confirm_password_reset",
                 {{"Authorization", basic}, json_type},
                 R"("{\"new_password\":\"new password\",\"token\":\"code-7\"}")"},
        WireCase{"NewsListing",
                 [](const LauncherConfig& c) { return news_listing_request(c, 8, "tok-1"); },
                 "GET",
                 "/v2/storage/news?limit=8",
                 {{"Authorization", "Bearer tok-1"}},
                 nullptr},
        WireCase{"NewsListingWithoutSession",
                 [](const LauncherConfig& c) { return news_listing_request(c, 8, ""); },
                 "GET",
                 "/v2/storage/news?limit=8",
                 {{"Authorization", basic}},
                 nullptr},
        WireCase{"AddressEndingInSlash",
                 [](const LauncherConfig& c) {
                     // A trailing slash in the configured address is kept and joined to the path,
                     // so the request goes to "//v2/account".
                     LauncherConfig slash = c;
                     slash.nakama_url += "/";
                     return account_request(slash, "tok-1");
                 },
                 "GET",
                 "//v2/account",
                 {{"Authorization", "Bearer tok-1"}},
                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameServerExchange, RefusesAHeaderValueWithALineBreakWithoutSending) {
    ScriptedHttpServer server([](const ReceivedRequest&) { return test::scripted(200, "{}"); });
    LauncherConfig config;
    config.nakama_url = server.base_url();
    auto client = http::make_client();
    ASSERT_TRUE(client);
    // The CR LF in the token would split the header; exchange rejects the request, naming the
    // header, and nothing reaches the server.
    auto reply = exchange(*client, account_request(config, "tok\r\nX-Injected: 1"));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "header Authorization holds a line break or NUL character");
    EXPECT_TRUE(server.requests().empty());
}

TEST(GameServerExchange, SeparatesABrokenBodyFromAMissingResponse) {
    ScriptedHttpServer server([](const ReceivedRequest&) {
        auto r = test::scripted(200, R"({"token":)");
        // The reply claims 500 bytes but sends far fewer, so the body ends early.
        r.claimed_length = 500;
        return r;
    });
    LauncherConfig config;
    config.nakama_url = server.base_url();
    auto client = http::make_client();
    ASSERT_TRUE(client);
    auto reply = exchange(*client, account_request(config, "tok"));
    // A short body still yields a reply with its status, the failure kept in body_error; a refused
    // connection makes exchange itself fail.
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(reply->body_error.has_value());

    config.nakama_url = "http://127.0.0.1:1"; // nothing listens there
    auto refused = exchange(*client, account_request(config, "tok"));
    EXPECT_FALSE(refused);
}

} // namespace
} // namespace veltrane

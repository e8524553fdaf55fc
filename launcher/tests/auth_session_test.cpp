// Session renewal and sign-out against the stand-in game server.

#include "commands/auth/account_fetch.hpp"
#include "commands/auth/session_renewal.hpp"
#include "support/fixed_clock.hpp"
#include "support/game_server_fixture.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::GameServerFixture;
using test::scripted;

// The start time of every clock here; expiry values below are this plus a fixed span.
constexpr std::int64_t t0 = 1'720'000'000;

class Renewal : public ::testing::Test {
  protected:
    GameServerFixture server;
    ClientOrError client = http::make_client();
    Clock clock = test::fixed_clock(t0, std::chrono::milliseconds(250));

    void SetUp() override {
        ASSERT_TRUE(client);
        server.add_account({"ace@example.com", "correct horse", "ace", "Ace Pilot", "user-ace"});
    }
};

TEST_F(Renewal, TurnsARefreshTokenIntoAFreshSession) {
    // The tokens from this sign-in are the first pair; the body below shows the renewal sending
    // refresh-1.
    auto [access, refresh] = server.sign_in("ace@example.com");
    auto s = get_session(server.config(), client, clock, refresh);
    ASSERT_TRUE(s) << s.error();
    // The session joins the renewal reply's tokens with the account's id and display name; email
    // is empty here, and expires_at is t0 + 7200 (1,720,000,000 + 7,200 = 1,720,007,200).
    EXPECT_EQ(session_to_json(*s),
              R"({"access_token":"session-2","refresh_token":"refresh-2","user_id":"user-ace",)"
              R"("display_name":"Ace Pilot","email":"","expires_at":1720007200})");
    auto requests = server.requests();
    // Exactly two requests, in order: the renewal, then the account fetch made with the renewed
    // access token.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/v2/account/session/refresh");
    EXPECT_EQ(requests[0].body, R"({"token":"refresh-1"})");
    EXPECT_EQ(requests[1].target, "/v2/account");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer session-2");
}

struct ReplyCase {
    const char* name;
    const char* renewal_body;
    const char* refresh_token; // in the session
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class RenewedRefreshToken : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RenewedRefreshToken, IsTheRepliedOneOrTheArgument) {
    GameServerFixture server;
    server.script("POST", "/v2/account/session/refresh", scripted(200, GetParam().renewal_body));
    server.script("GET", "/v2/account", scripted(200, R"({"user":{"id":"u"}})"));
    auto s = get_session(server.config(), http::make_client(), test::fixed_clock(t0), "old-ref");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->refresh_token, GetParam().refresh_token);
    // The scripted account reply has no display name, so the session falls back to "Commander".
    EXPECT_EQ(s->display_name, "Commander");
}

// An absent or null refresh_token keeps the argument "old-ref"; an empty string is a value and
// replaces it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenewedRefreshToken,
    ::testing::Values(ReplyCase{"Absent", R"({"token":"t"})", "old-ref"},
                      ReplyCase{"Null", R"({"token":"t","refresh_token":null})", "old-ref"},
                      ReplyCase{"Empty", R"({"token":"t","refresh_token":""})", ""},
                      ReplyCase{"New", R"({"token":"t","refresh_token":"new"})", "new"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    // Replies scripted by method and path before the call; an empty list leaves the server to
    // answer for itself.
    std::vector<std::tuple<const char*, const char*, test::ScriptedReply>> scripts;
    const char* refresh_token;
    const char* error; // the whole text, or its beginning when it ends in ": "
    std::size_t requests;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class RenewalFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RenewalFailure, AnswersItsText) {
    const FailureCase& c = GetParam();
    GameServerFixture server;
    for (const auto& [method, path, reply] : c.scripts)
        server.script(method, path, reply);
    // Standard error is captured to show that failures come back only as text, with nothing
    // printed.
    testing::internal::CaptureStderr();
    auto s =
        get_session(server.config(), http::make_client(), test::fixed_clock(t0), c.refresh_token);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(s);
    if (std::string_view(c.error).ends_with(": "))
        EXPECT_TRUE(s.error().starts_with(c.error)) << s.error();
    else
        EXPECT_EQ(s.error(), c.error);
    // The request count shows where the call stopped: 1 means the account was never fetched after
    // a failed renewal.
    EXPECT_EQ(server.requests().size(), c.requests);
}

const char* const expired = "Session expired. Please log in again.";
const auto fine_renewal =
    std::make_tuple("POST", "/v2/account/session/refresh", scripted(200, R"({"token":"t"})"));

// Worked cases: an unknown or empty refresh token and a 500 all read as an expired session. A 200
// whose body is not JSON, or has no token, gives a parse error. A working renewal followed by a
// 401 on the account gives the account text after two requests.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenewalFailure,
    ::testing::Values(
        FailureCase{"UnknownRefreshToken", {}, "not-a-token", expired, 1},
        FailureCase{"EmptyRefreshToken", {}, "", expired, 1},
        FailureCase{"ServerError",
                    {{"POST", "/v2/account/session/refresh", scripted(500, "oops")}},
                    "r",
                    expired,
                    1},
        FailureCase{"NotJson",
                    {{"POST", "/v2/account/session/refresh", scripted(200, "<html>")}},
                    "r",
                    "Parse error: ",
                    1},
        FailureCase{"WithoutToken",
                    {{"POST", "/v2/account/session/refresh", scripted(200, R"({"refresh":"x"})")}},
                    "r",
                    "Parse error: ",
                    1},
        FailureCase{"AccountRefused",
                    {fine_renewal, {"GET", "/v2/account", scripted(401, "{}")}},
                    "r",
                    "Failed to fetch account details.",
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenewalTransport, ReportsANetworkError) {
    LauncherConfig config;
    config.nakama_url = "http://127.0.0.1:1";
    auto s = get_session(config, http::make_client(), test::fixed_clock(t0), "r");
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().starts_with("Network error: ")) << s.error();
    config.nakama_url = "not a url";
    s = get_session(config, http::make_client(), test::fixed_clock(t0), "r");
    // An address that is not a URL is reported with the same "Network error: " prefix as an
    // unreachable one.
    EXPECT_TRUE(s.error().starts_with("Network error: ")) << s.error();
}

TEST(RenewalDevelopmentMode, AnswersTheLocalSessionWithoutRequest) {
    GameServerFixture server;
    LauncherConfig config = server.config();
    config.dev_mode = true;
    // Development mode builds a local session even from an empty refresh token: fixed names, the
    // nine-character email, and expiry t0 + 86400, one day on. Neither it nor logout sends any
    // request.
    auto s = get_session(config, http::make_client(), test::fixed_clock(t0), "");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->display_name, "Dev Commander");
    EXPECT_EQ(s->email, "dev@local");
    EXPECT_EQ(s->email.size(), 9u);
    EXPECT_EQ(s->expires_at, t0 + 86400);
    logout(config, http::make_client(), "tok");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Renewal, SignOutWithTheRefreshTokenEndsTheWholeSession) {
    auto [access, refresh] = server.sign_in("ace@example.com");
    // With both tokens, logout sends one request that carries the access token as Bearer and both
    // tokens in the body, refresh_token first.
    logout(server.config(), client, access, refresh);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/v2/session/logout");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + access);
    EXPECT_EQ(requests[0].body,
              R"({"refresh_token":")" + refresh + R"(","token":")" + access + R"("})");

    // Both tokens are now refused.
    EXPECT_EQ(fetch_account(server.config(), *client, access).error(),
              "Failed to fetch account details.");
    // After that sign-out the refresh token can no longer renew the session either.
    EXPECT_EQ(get_session(server.config(), client, clock, refresh).error(),
              "Session expired. Please log in again.");
}

TEST_F(Renewal, SignOutWithoutTheRefreshTokenEndsOnlyTheAccessToken) {
    auto [access, refresh] = server.sign_in("ace@example.com");
    logout(server.config(), client, access);
    EXPECT_EQ(server.requests()[0].body, R"({"refresh_token":"","token":")" + access + R"("})");
    EXPECT_FALSE(fetch_account(server.config(), *client, access));
    // Without the refresh token only the access token is ended, so renewal with the refresh token
    // still works.
    EXPECT_TRUE(get_session(server.config(), client, clock, refresh));
}

TEST(SignOut, EndsWhateverTheServerDoes) {
    // Refused token, unreachable server, and a server that never answers (a short client time-out).
    GameServerFixture server;
    // logout returns nothing to check; the refused token still makes its one request.
    logout(server.config(), http::make_client(), "unknown");
    EXPECT_EQ(server.requests().size(), 1u);

    LauncherConfig nowhere;
    nowhere.nakama_url = "http://127.0.0.1:1";
    logout(nowhere, http::make_client(), "tok");

    // Held until the server stops; the client gives up after 3 s, long after the server has
    // read the request (a loopback read takes milliseconds).
    auto silent = test::scripted(200, "{}");
    silent.delay = std::chrono::minutes(1);
    server.script("POST", "/v2/session/logout", silent);
    // With a 3000 ms client time-out, the request is counted as received even though no answer
    // ever comes.
    logout(server.config(), http::make_client({std::chrono::milliseconds(3000)}), "tok");
    EXPECT_EQ(server.requests().size(), 2u);
    // A failed client build makes logout return without sending anything.
    logout(server.config(), std::unexpected("Failed to build HTTP client"), "tok");
}

} // namespace
} // namespace veltrane

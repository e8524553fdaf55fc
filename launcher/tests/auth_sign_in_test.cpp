// Signing in and registering against the stand-in game server.

#include "commands/auth/sign_in.hpp"
#include "support/fixed_clock.hpp"
#include "support/game_server_fixture.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::GameServerFixture;
using test::scripted;

constexpr std::int64_t t0 = 1'720'000'000;

// Each test gets a fresh server fixture holding one account, an HTTP client and a clock fixed at
// t0 plus 999 ms. The expected expiry 1'720'007'200 is exactly t0 + 7200, so the extra 999 ms must
// be dropped, not rounded up.
class SignIn : public ::testing::Test {
  protected:
    GameServerFixture server;
    // Building the client can fail; SetUp asserts on it, so no test body runs with an error in
    // place of a client.
    ClientOrError client = http::make_client();
    Clock clock = test::fixed_clock(t0, std::chrono::milliseconds(999));

    void SetUp() override {
        ASSERT_TRUE(client);
        // The fields are email, password, username, display name and user id, as the assertions
        // below read them back.
        server.add_account({"ace@example.com", "correct horse", "ace", "Ace Pilot", "user-ace"});
    }
    // Flattens the recorded requests, in the order the server received them, to "METHOD target"
    // strings. The target keeps its query string, so the tests compare both the order of calls and
    // parameters such as create=false.
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            out.push_back(r.method + " " + r.target);
        return out;
    }
};

// A login is two requests: authenticate with create=false, then fetch the account. The session
// JSON keeps a fixed key order and expires at t0 + 7200 = 1'720'007'200.
TEST_F(SignIn, LoginAnswersTheServersSession) {
    auto s = login(server.config(), client, clock, "ace@example.com", "correct horse");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(session_to_json(*s),
              R"({"access_token":"session-1","refresh_token":"refresh-1","user_id":"user-ace",)"
              R"("display_name":"Ace Pilot","email":"ace@example.com","expires_at":1720007200})");
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /v2/account/authenticate/email?create=false",
                                                 "GET /v2/account"}));
    // The account fetch carries the token from the first reply as a bearer header, so it can only
    // run after authentication has answered.
    EXPECT_EQ(server.requests()[1].header("Authorization"), "Bearer session-1");
}

// Three replies test the fallbacks: an omitted display name becomes "Commander", an omitted
// refresh token becomes empty, and a reply with no user object leaves the user id empty.
TEST_F(SignIn, LoginFallsBackWhereTheReplyLeavesFieldsOut) {
    server.add_account({"nameless@example.com", "password1", "nameless", "", "user-2"});
    auto s = login(server.config(), client, clock, "nameless@example.com", "password1");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->display_name, "Commander"); // the server leaves an empty name out

    // This scripted authentication reply still answers the third login below. Only the account
    // reply is rescripted there, and "x" has no account on the server.
    server.script("POST", "/v2/account/authenticate/email", scripted(200, R"({"token":"t"})"));
    server.script("GET", "/v2/account", scripted(200, R"({"user":{"id":"u","display_name":""}})"));
    s = login(server.config(), client, clock, "x", "y");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->refresh_token, "");
    // A display name that is present but empty is kept as "", unlike the omitted name above; the
    // "Commander" fallback applies only when the field is missing.
    EXPECT_EQ(s->display_name, "");

    // This account reply has no "user" object at all, so both the id and the name fall back.
    server.script("GET", "/v2/account", scripted(200, R"({"wallet":"{}"})"));
    s = login(server.config(), client, clock, "x", "y");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->user_id, "");
    EXPECT_EQ(s->display_name, "Commander");
}

TEST_F(SignIn, LoginWithAnUnknownAddressCreatesNoAccount) {
    // The server creates an account for an unknown address unless the sign-in says create=false.
    testing::internal::CaptureStderr();
    auto s = login(server.config(), client, clock, "pilot-c1@exmaple.com", "whatever1");
    // Standard error gets the status code and reason; the text returned to the caller names
    // neither.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Login failed (HTTP 404 Not Found)\n");
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "Login failed. Please check your credentials and try again.");
    // Sending create=false means a failed sign-in leaves no account behind on the server.
    EXPECT_FALSE(server.account("pilot-c1@exmaple.com"));
    // No account fetch follows a refused authentication.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"POST /v2/account/authenticate/email?create=false"}));
}

// Login does no local check on empty credentials. Both are sent as empty strings, in
// email-then-password order, and the server's refusal yields the usual text.
TEST_F(SignIn, LoginSendsEmptyCredentialsUnchanged) {
    auto s = login(server.config(), client, clock, "", "");
    EXPECT_EQ(s.error(), "Login failed. Please check your credentials and try again.");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].body, R"({"email":"","password":""})");
}

// One failing login: the replies to script over the fixture's defaults, the credentials, the
// expected error text and log output, and how many requests were made.
struct FailureCase {
    const char* name;
    std::vector<std::tuple<const char*, const char*, test::ScriptedReply>> scripts;
    const char* email;
    const char* password;
    const char* error;    // the whole text, or its beginning when it ends in ": "
    const char* log_line; // the standard-error output
    // 1 means login stopped after authenticating; 2 means it went on to the account fetch.
    std::size_t requests;
};

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The reply's claimed length of 400 is far longer than the truncated body it carries; the case
// using it expects a parse error.
test::ScriptedReply cut_short(const char* body) {
    auto r = scripted(200, body);
    r.claimed_length = 400;
    return r;
}

class LoginFailure : public ::testing::TestWithParam<FailureCase> {};

// Each case builds its own server and client, so one case's scripted replies never reach another.
// The clock is t0 with no extra milliseconds.
TEST_P(LoginFailure, AnswersItsText) {
    const FailureCase& c = GetParam();
    GameServerFixture server;
    server.add_account({"ace@example.com", "correct horse", "ace", "Ace Pilot", "user-ace"});
    for (const auto& [method, path, reply] : c.scripts)
        server.script(method, path, reply);
    testing::internal::CaptureStderr();
    auto s =
        login(server.config(), http::make_client(), test::fixed_clock(t0), c.email, c.password);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(s);
    // An expected text ending in ": " is matched as a prefix, because the parser's detail that
    // follows is not pinned.
    if (std::string_view(c.error).ends_with(": "))
        EXPECT_TRUE(s.error().starts_with(c.error)) << s.error();
    else
        EXPECT_EQ(s.error(), c.error);
    // Compared exactly. Parse and account-fetch failures leave it empty; only refused
    // authentications write a line.
    EXPECT_EQ(log, c.log_line);
    EXPECT_EQ(server.requests().size(), c.requests);
}

// Shared by every failure that comes from an HTTP status on authentication, whatever the status.
const char* const refused = "Login failed. Please check your credentials and try again.";

// Status refusals (401, 404, 599) give the shared text and a log line with the code and reason;
// the "secret" body of the 599 reply shows up in neither. A missing, null or truncated token gives
// a parse error after one request. A 500 on the account fetch gives its own text. An empty 204
// body, or a user object without an id, gives a parse error after two requests. A reply with no
// user object at all succeeds, as tested above.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailure,
    ::testing::Values(
        FailureCase{"WrongPassword",
                    {},
                    "ace@example.com",
                    "wrong password",
                    refused,
                    "Login failed (HTTP 401 Unauthorized)\n",
                    1},
        FailureCase{"UnknownAccount",
                    {},
                    "nobody@example.com",
                    "whatever1",
                    refused,
                    "Login failed (HTTP 404 Not Found)\n",
                    1},
        FailureCase{"UnknownStatus",
                    {{"POST", "/v2/account/authenticate/email", scripted(599, "secret")}},
                    "ace@example.com",
                    "correct horse",
                    refused,
                    "Login failed (HTTP 599 <unknown status code>)\n",
                    1},
        FailureCase{
            "ReplyWithoutToken",
            {{"POST", "/v2/account/authenticate/email", scripted(200, R"({"refresh_token":"r"})")}},
            "ace@example.com",
            "correct horse",
            "Parse error: ",
            "",
            1},
        FailureCase{
            "ReplyWithNullToken",
            {{"POST", "/v2/account/authenticate/email", scripted(200, R"({"token":null})")}},
            "ace@example.com",
            "correct horse",
            "Parse error: ",
            "",
            1},
        FailureCase{"ReplyCutShort",
                    {{"POST", "/v2/account/authenticate/email", cut_short(R"({"token":"t")")}},
                    "ace@example.com",
                    "correct horse",
                    "Parse error: ",
                    "",
                    1},
        FailureCase{"AccountFetchRefused",
                    {{"GET", "/v2/account", scripted(500, "{}")}},
                    "ace@example.com",
                    "correct horse",
                    "Failed to fetch account details.",
                    "",
                    2},
        FailureCase{"AccountFetchEmpty",
                    {{"GET", "/v2/account", scripted(204, "")}},
                    "ace@example.com",
                    "correct horse",
                    "Parse error: ",
                    "",
                    2},
        FailureCase{"AccountUserWithoutId",
                    {{"GET", "/v2/account", scripted(200, R"({"user":{"username":"x"}})")}},
                    "ace@example.com",
                    "correct horse",
                    "Parse error: ",
                    "",
                    2}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing listens on port 1 of the loopback address, so the connection fails and login reports it
// with the "Network error: " prefix.
TEST(LoginTransport, ReportsANetworkError) {
    LauncherConfig config;
    config.nakama_url = "http://127.0.0.1:1";
    auto s = login(config, http::make_client(), test::fixed_clock(t0), "a", "b");
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().starts_with("Network error: ")) << s.error();

    // When building the client failed, login returns that error text unchanged.
    auto no_client = login(config, std::unexpected("Failed to build HTTP client"),
                           test::fixed_clock(t0), "a", "b");
    EXPECT_EQ(no_client.error(), "Failed to build HTTP client");
}

TEST_F(SignIn, AccountFetchTransportFailureIsNamed) {
    // The authentication answers with a token that the account request cannot carry.
    server.script("POST", "/v2/account/authenticate/email", scripted(200, R"({"token":"a\nb"})"));
    auto s = login(server.config(), client, clock, "x", "y");
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().starts_with("Account fetch error: ")) << s.error();
}

// Registering is three requests: authenticate with create=true and the name as the username, set
// the display name, then fetch the account. The username is percent-encoded: space %20, the two
// bytes of ë %C3%AB, + %2B, & %26. The leading space is kept.
TEST_F(SignIn, RegisterCreatesTheAccountAndSetsTheNameAsTyped) {
    auto s = register_account(server.config(), client, clock, "new@example.com", "password1",
                              " Zo\xC3\xAB +&");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->display_name, " Zo\xC3\xAB +&");
    EXPECT_EQ(s->email, "new@example.com");
    // Expiry follows the same rule as login: t0 + 7200.
    EXPECT_EQ(s->expires_at, t0 + 7200);
    EXPECT_FALSE(s->user_id.empty());
    EXPECT_EQ(paths(),
              (std::vector<std::string>{
                  "POST /v2/account/authenticate/email?create=true&username=%20Zo%C3%AB%20%2B%26",
                  "PUT /v2/account", "GET /v2/account"}));
    EXPECT_EQ(server.requests()[1].body, "{\"display_name\":\" Zo\xC3\xAB +&\"}");
    EXPECT_EQ(server.account("new@example.com")->username, " Zo\xC3\xAB +&");
    EXPECT_EQ(server.account("new@example.com")->display_name, " Zo\xC3\xAB +&");
}

TEST_F(SignIn, RegisterUpdatesTheNameOnlyWhenTheAccountWasCreated) {
    // An existing account signed in again: the server leaves `created` out.
    auto s = register_account(server.config(), client, clock, "ace@example.com", "correct horse",
                              "Other Name");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->display_name, "Other Name");
    // The session reports the typed name even though the server keeps the old one, so the
    // session's name comes from the argument, not from the account fetch.
    EXPECT_EQ(server.account("ace@example.com")->display_name, "Ace Pilot");

    // An explicit "created":false also skips the name update, just as an omitted field does.
    server.script("POST", "/v2/account/authenticate/email",
                  scripted(200, R"({"token":"t","created":false})"));
    server.script("GET", "/v2/account", scripted(200, R"({"user":{"id":"u"}})"));
    ASSERT_TRUE(
        register_account(server.config(), client, clock, "x@example.com", "password1", "Name"));
    for (const auto& r : server.requests())
        EXPECT_NE(r.method, "PUT");
}

// A failing name update does not fail the registration; the session still carries the typed name.
TEST_F(SignIn, RegisterIgnoresAFailedNameUpdate) {
    server.script("PUT", "/v2/account", scripted(500, "broken"));
    auto s =
        register_account(server.config(), client, clock, "new@example.com", "password1", "Name");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->display_name, "Name");
}

// The username "Taken" already belongs to another account, so the fixture answers 409. The caller
// gets the generic registration text and the status goes only to standard error.
TEST_F(SignIn, RegisterRefusalWritesItsLine) {
    server.add_account({"taken@example.com", "password1", "Taken", "", ""});
    testing::internal::CaptureStderr();
    auto s =
        register_account(server.config(), client, clock, "other@example.com", "password1", "Taken");
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), "Registration failed. Please check your details and try again.");
    EXPECT_EQ(log, "Registration failed (HTTP 409 Conflict)\n");
}

struct CheckCase {
    const char* label;
    const char* display_name;
    const char* password;
    const char* error; // nullptr: passes
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.label;
}

class RegisterChecks : public ::testing::TestWithParam<CheckCase> {};

// The checks run before any request. A failing case sends nothing, and a passing one returns the
// name exactly as typed; trimming only affects the count.
TEST_P(RegisterChecks, CountCharactersAfterTrimmingTheName) {
    const CheckCase& c = GetParam();
    GameServerFixture server;
    auto s = register_account(server.config(), http::make_client(), test::fixed_clock(t0),
                              "pilot@example.com", c.password, c.display_name);
    if (!c.error) {
        ASSERT_TRUE(s) << s.error();
        EXPECT_EQ(s->display_name, c.display_name);
    } else {
        ASSERT_FALSE(s);
        EXPECT_EQ(s.error(), c.error);
        EXPECT_TRUE(server.requests().empty());
    }
}

const char* const too_short = "Display name must be at least 2 characters.";
const char* const too_long = "Display name must be 32 characters or fewer.";
const char* const weak = "Password must be at least 8 characters.";
// 32 copies of the two-byte é: 64 bytes but 32 characters. It passes, so the name limit counts
// characters, not bytes.
const std::string e32 = [] {
    std::string s;
    for (int i = 0; i < 32; ++i)
        s += "\xC3\xA9";
    return s;
}();

// The name must be 2 to 32 characters after trimming, and trimming also removes Unicode blanks.
// The password needs at least 8 characters, counted as characters, so 4 two-byte characters fail.
// When both are bad, the name error wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterChecks,
    ::testing::Values(
        CheckCase{"TrimmedThree", " abc ", "password", nullptr},
        CheckCase{"ExactlyTwo", "ab", "password", nullptr},
        CheckCase{"One", "a", "password", too_short},
        CheckCase{"OneAfterTrimming", "  a \t", "password", too_short},
        CheckCase{"OneAfterUnicodeTrimming", "\xE3\x80\x80x\xE2\x80\xA8", "password",
                  too_short}, // ideographic space, LS
        CheckCase{"ExactlyThirtyTwo", "abcdefghijklmnopqrstuvwxyz012345", "password", nullptr},
        CheckCase{"ThirtyThree", "abcdefghijklmnopqrstuvwxyz0123456", "password", too_long},
        CheckCase{"ThirtyTwoTwoByte", e32.c_str(), "password", nullptr},
        CheckCase{"PasswordSeven", "Name", "1234567", weak},
        CheckCase{"PasswordFourTwoByte", "Name", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                  weak},                                            // 8 bytes, 4 characters
        CheckCase{"PasswordOfBlanks", "Name", "        ", nullptr}, // the password is never trimmed
        CheckCase{"NameCheckedFirst", "a", "123", too_short}),
    [](const auto& info) { return std::string(info.param.label); });

// Development mode answers with fixed tokens and sends nothing. It accepts an empty password,
// ignores a failed client, and expires at t0 + 86400 = 1'720'086'400.
TEST(DevelopmentMode, AnswersLocallyWithoutChecks) {
    GameServerFixture server;
    LauncherConfig config = server.config();
    config.dev_mode = true;
    auto clock = test::fixed_clock(t0, std::chrono::milliseconds(500));
    auto l = login(config, http::make_client(), clock, "pilot@example.com", "");
    ASSERT_TRUE(l);
    EXPECT_EQ(session_to_json(*l), R"({"access_token":"dev-token","refresh_token":"dev-refresh",)"
                                   R"("user_id":"dev-user-00001","display_name":"Dev Commander",)"
                                   R"("email":"pilot@example.com","expires_at":1720086400})");
    auto r = register_account(config, std::unexpected("no client"), clock, "x", "", " a\t");
    ASSERT_TRUE(r);
    // The name is still trimmed (" a\t" becomes "a") but not length-checked, since one character
    // would otherwise fail.
    EXPECT_EQ(r->display_name, "a");
    EXPECT_EQ(r->access_token, "dev-token");
    EXPECT_TRUE(server.requests().empty());
}

// Seconds are counted downward. t0 plus 999 ms gives t0. -1 s plus 500 ms is -0.5 s, which counts
// as -1, so expiry is 86399; rounding toward zero would have given 86400.
TEST(SessionTimes, CountWholeSecondsAndStayDefinedBefore1970) {
    EXPECT_EQ(unix_seconds(test::fixed_clock(t0, std::chrono::milliseconds(999))()), t0);
    EXPECT_EQ(
        dev_session("e", "n", test::fixed_clock(-1, std::chrono::milliseconds(500))).expires_at,
        86400 - 1);
    EXPECT_EQ(dev_session("e", "n", test::fixed_clock(-100000)).expires_at, -100000 + 86400);
    // A quote inside a value is escaped in the output, and a negative expiry is written as a plain
    // negative number.
    Session s{"a\"", "", "", "", "", -5};
    EXPECT_EQ(session_to_json(s),
              R"({"access_token":"a\"","refresh_token":"","user_id":"","display_name":"",)"
              R"("email":"","expires_at":-5})");
}

} // namespace
} // namespace veltrane

// Password reset through the stand-in game server's procedures.

#include "commands/auth/password_reset.hpp"
#include "support/game_server_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace veltrane {
namespace {

using test::GameServerFixture;
using test::scripted;

// Each test gets its own server with both procedures registered; SetUp stops the test early when
// no HTTP client could be built, because every call below passes `client` on.
class Reset : public ::testing::Test {
  protected:
    GameServerFixture server;
    ClientOrError client = http::make_client();
    std::vector<std::string> payloads; // as the procedures received them

    void SetUp() override {
        ASSERT_TRUE(client);
        // This procedure records its payload and always answers success, so in these tests a mail
        // request can only fail through the key, the status or the transport.
        server.add_procedure("reset_password", [this](const std::string& payload) {
            payloads.push_back(payload);
            return std::string(R"({"success":true})");
        });
        server.add_procedure("confirm_password_reset", [this](const std::string& payload) {
            payloads.push_back(payload);
            auto p = nlohmann::json::parse(payload);
            // Only the token "code-7" is accepted; any other token gets a refusal with a message,
            // and confirm_password_reset hands that message back as its error text.
            if (p["token"] == "code-7")
                return std::string(R"({"success":true})");
            return std::string(R"({"success":false,"message":"Invalid or expired reset code."})");
        });
    }
};

TEST_F(Reset, MailRequestReachesTheProcedure) {
    EXPECT_TRUE(reset_password(server.config(), client, "ace@example.com"));
    EXPECT_TRUE(reset_password(server.config(), client, "")); // the server judges the address
    // An empty address is sent like any other, so the mail request makes no local check on it; the
    // payloads are compared in the order the calls were made.
    EXPECT_EQ(payloads,
              (std::vector<std::string>{R"({"email":"ace@example.com"})", R"({"email":""})"}));
    EXPECT_EQ(server.requests()[0].header("Accept"), "application/json");
}

TEST_F(Reset, MailRequestStillGoesOutInDevelopmentMode) {
    LauncherConfig config = server.config();
    config.dev_mode = true;
    // Unlike session renewal and sign-out, development mode does not answer this call locally:
    // exactly one request still reaches the server.
    EXPECT_TRUE(reset_password(config, client, "ace@example.com"));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Reset, MailRequestFailures) {
    const std::string refused = "Failed to send reset email. Please check your email address.";
    server.set_http_key("another key"); // the server refuses the key for procedures: 401
    // A refused key and a 500 reply give the same fixed text, and the 500 does so even though its
    // body claims success.
    EXPECT_EQ(reset_password(server.config(), client, "a@b.example").error(), refused);

    server.script("POST", "/v2/rpc/reset_password", scripted(500, R"({"success":true})"));
    EXPECT_EQ(reset_password(server.config(), client, "a@b.example").error(), refused);

    server.script("POST", "/v2/rpc/reset_password",
                  scripted(200, R"({"payload":"{\"success\":false}"})"));
    EXPECT_TRUE(reset_password(server.config(), client, "a@b.example")); // the status decides

    LauncherConfig nowhere;
    nowhere.nakama_url = "http://127.0.0.1:1";
    // A default configuration pointed at loopback port 1, where nothing listens, fails in
    // transport, and that failure is reported with the "Network error: " prefix.
    EXPECT_TRUE(reset_password(nowhere, client, "a").error().starts_with("Network error: "));
    // An error from building the client is returned word for word, without any request being made.
    EXPECT_EQ(reset_password(nowhere, std::unexpected("Failed to build HTTP client"), "a").error(),
              "Failed to build HTTP client");
}

TEST_F(Reset, ConfirmationSendsTheTrimmedTokenAndTheUntrimmedPassword) {
    // White space (blank, tab, CR, LF) is trimmed from both ends of the token, but the password
    // goes out exactly as given, blanks included; in the payload, new_password comes before token.
    EXPECT_TRUE(confirm_password_reset(server.config(), client, " \t code-7\r\n", " new secret "));
    EXPECT_EQ(payloads,
              (std::vector<std::string>{R"({"new_password":" new secret ","token":"code-7"})"}));
    // "code-8" is refused by the procedure, and the refusal's message becomes the error text
    // unchanged.
    EXPECT_EQ(confirm_password_reset(server.config(), client, "code-8", "new secret").error(),
              "Invalid or expired reset code.");
}

// One token and password for the local checks, with the exact text expected.
struct CheckCase {
    const char* name;
    const char* token;
    const char* password;
    const char* error; // nullptr: passes the checks
};

// Prints the case by its name in test output rather than as raw pointers.
void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfirmationChecks : public ::testing::TestWithParam<CheckCase> {};

// Each case gets a fresh server scripted to succeed, so a case that passes the checks must send
// exactly one request and a refused case must send none: the checks run before anything goes out.
TEST_P(ConfirmationChecks, ComeBeforeAnyRequest) {
    const CheckCase& c = GetParam();
    GameServerFixture server;
    server.script("POST", "/v2/rpc/confirm_password_reset",
                  scripted(200, R"({"payload":"{\"success\":true}"})"));
    auto r = confirm_password_reset(server.config(), http::make_client(), c.token, c.password);
    if (!c.error) {
        EXPECT_TRUE(r) << r.error();
        EXPECT_EQ(server.requests().size(), 1u);
    } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_TRUE(server.requests().empty());
    }
}

const char* const no_token = "Reset token is required.";
const char* const weak = "Password must be at least 8 characters.";

// Worked cases: an empty token with a one-character password reports the token, so the token is
// checked first; a token that trims to nothing counts as missing; seven characters fail and eight
// pass; the sixteen-byte value passes while the fourteen-byte one fails, so length is counted in
// characters, not bytes; blanks in the password count toward the eight.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmationChecks,
    ::testing::Values(CheckCase{"Fine", "code", "12345678", nullptr},
                      CheckCase{"OnlyWhiteSpace", " \t\r\n\xE2\x80\x83", "12345678", no_token},
                      CheckCase{"EmptyTokenAndShortPassword", "", "1", no_token},
                      CheckCase{"SevenCharacters", "code", "1234567", weak},
                      CheckCase{"EightTwoByteCharacters", "code",
                                "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                                nullptr},
                      CheckCase{"SevenTwoByteCharacters", "code",
                                "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", weak},
                      CheckCase{"BlanksCount", "code", "  1234  ", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    int status;
    const char* body;
    const char* error; // nullptr: the password was changed; ends in ": " for a beginning
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfirmationAnswer : public ::testing::TestWithParam<AnswerCase> {};

// A nullptr error demands success, a text ending in ": " only the beginning of the error (where
// parser detail follows), and any other text, the empty one included, the whole error.
TEST_P(ConfirmationAnswer, DecidesTheOutcome) {
    const AnswerCase& c = GetParam();
    GameServerFixture server;
    server.script("POST", "/v2/rpc/confirm_password_reset", scripted(c.status, c.body));
    auto r = confirm_password_reset(server.config(), http::make_client(), "code", "new secret");
    if (!c.error) {
        EXPECT_TRUE(r) << r.error();
    } else if (std::string_view(c.error).ends_with(": ")) {
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
}

const char* const failed = "Password reset failed.";

// Worked cases: the status comes first, so a 400 with a success payload is refused with the link
// text. The reply may be an object holding payload or a one-element list. Success must be the
// boolean true, and with a repeated key the last one decides. A text message replaces the fixed
// failure text even when empty, while a non-text message is ignored. A payload that is not an
// object fails with the fixed text. A payload that is not JSON, or a body in neither form, gives a
// parse error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfirmationAnswer,
    ::testing::Values(
        AnswerCase{"Success", 200, R"({"payload":"{\"success\":true}"})", nullptr},
        AnswerCase{"ListForm", 200, R"(["{\"success\":true}"])", nullptr},
        AnswerCase{"Refused", 400, R"({"payload":"{\"success\":true}"})",
                   "Password reset failed. The link may have expired."},
        AnswerCase{"NoPayload", 200, "{}", failed},
        AnswerCase{"NullPayload", 200, R"({"payload":null})", failed},
        AnswerCase{"SuccessAsString", 200, R"({"payload":"{\"success\":\"true\"}"})", failed},
        AnswerCase{"SuccessAsNumber", 200, R"({"payload":"{\"success\":1}"})", failed},
        AnswerCase{"LastSuccessWins", 200, R"({"payload":"{\"success\":true,\"success\":false}"})",
                   failed},
        AnswerCase{"Message", 200, R"({"payload":"{\"success\":false,\"message\":\"Too late\"}"})",
                   "Too late"},
        AnswerCase{"MessageNotText", 200, R"({"payload":"{\"success\":false,\"message\":3}"})",
                   failed},
        AnswerCase{"EmptyMessage", 200, R"({"payload":"{\"message\":\"\"}"})", ""},
        AnswerCase{"PayloadArray", 200, R"({"payload":"[1]"})", failed},
        AnswerCase{"PayloadNumber", 200, R"({"payload":"5"})", failed},
        AnswerCase{"PayloadStringOfJson", 200, R"({"payload":"\"{\\\"success\\\":true}\""})",
                   failed},
        AnswerCase{"PayloadNotJson", 200, R"({"payload":"not json"})", "Payload parse error: "},
        AnswerCase{"BodyNumber", 200, "5", "Parse error: "},
        AnswerCase{"BodyString", 200, R"("x")", "Parse error: "},
        AnswerCase{"BodyEmptyList", 200, "[]", "Parse error: "},
        AnswerCase{"BodyListOfTwo", 200, R"(["a","b"])", "Parse error: "},
        AnswerCase{"PayloadNumberField", 200, R"({"payload":5})", "Parse error: "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane

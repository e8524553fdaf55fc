// Reading the game server's reply records: object and exact list forms, optional and null fields.

#include "commands/auth/nakama_records.hpp"
#include "commands/auth/password_reset.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// One reply body and a piece that the read's error must contain.
struct ReadCase {
    const char* body;
    const char* error_part; // nullptr: the read succeeds
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.body;
}

// Works with any reader that returns an expected with text errors; an empty error_part matches
// every error, since find("") gives 0, so such cases only demand that the read fails.
template <class Read> void expect_read(const ReadCase& c, Read read) {
    auto r = read(c.body);
    if (!c.error_part) {
        EXPECT_TRUE(r.has_value()) << c.body << " -> " << r.error();
    } else {
        ASSERT_FALSE(r.has_value()) << c.body;
        EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
    }
}

class AuthResponseRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(AuthResponseRead, FollowsTheRecordRules) {
    expect_read(GetParam(), read_auth_response);
}
// Worked cases: extra fields are ignored and null counts as absent for the optional fields, but a
// null token is refused. The list form is positional, so ["t","r",true] reads while a one-element
// list is refused with its length. A repeated field is an error, not last-wins. created must be a
// boolean, and an empty or HTML body fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthResponseRead,
    ::testing::Values(ReadCase{R"({"token":"t"})", nullptr},
                      ReadCase{R"({"created":true,"token":"t","refresh_token":"r","extra":[1]})",
                               nullptr},
                      ReadCase{R"({"token":"t","refresh_token":null,"created":null})", nullptr},
                      ReadCase{R"(["t","r",true])", nullptr}, ReadCase{R"(["t"])", "length 1"},
                      ReadCase{R"({"refresh_token":"r"})", "missing field `token`"},
                      ReadCase{R"({"token":null})", "token"},
                      ReadCase{R"({"token":"t","token":"u"})", "duplicate field `token`"},
                      ReadCase{R"({"token":"t","created":"true"})", "created"}, ReadCase{"", ""},
                      ReadCase{"<html></html>", ""}));

TEST(AuthResponseRead, KeepsWhatTheReplyHolds) {
    auto r = read_auth_response(R"({"created":true,"token":"t","refresh_token":"r"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->token, "t");
    EXPECT_EQ(r->refresh_token, "r");
    EXPECT_EQ(r->created, true);
    // A null refresh_token and a missing created both leave their optionals empty, with no default
    // put in their place.
    auto bare = read_auth_response(R"({"token":"t","refresh_token":null})");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->refresh_token.has_value());
    EXPECT_FALSE(bare->created.has_value());
}

class AccountRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(AccountRead, FollowsTheRecordRules) {
    expect_read(GetParam(), read_account);
}
// In list form the account is one element, the user, given as an object or as a positional list; a
// one-element user list and an empty outer list are refused with their lengths. A missing or null
// user is accepted, but a user must have an id, its metadata must be text, and a user given as
// text is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountRead,
    ::testing::Values(
        ReadCase{R"({"user":{"id":"u","username":"n","display_name":"D","metadata":"{}",)"
                 R"("lang_tag":"en"},"wallet":"{}","devices":[{"id":"x"}],"email":"a@b"})",
                 nullptr},
        ReadCase{R"({})", nullptr}, ReadCase{R"({"user":null})", nullptr},
        ReadCase{R"([{"id":"u"}])", nullptr}, ReadCase{R"([["u","n","D","{}"]])", nullptr},
        ReadCase{R"([["u"]])", "length 1"}, ReadCase{R"([])", "length 0"},
        ReadCase{R"({"user":{"username":"n"}})", "missing field `id`"},
        ReadCase{R"({"user":{"id":"u","metadata":{}}})", "metadata"},
        ReadCase{R"({"user":"u"})", "user"}, ReadCase{"", ""}));

TEST(AccountRead, GivesTheUserAndItsNames) {
    auto a = read_account(R"({"user":{"id":"u","display_name":""}})");
    ASSERT_TRUE(a);
    EXPECT_EQ(account_user_id(*a), "u");
    EXPECT_EQ(account_display_name(*a), ""); // an empty name is a value
    // A null display name falls back to "Commander" while an empty one is kept; a null user gives
    // an empty id and the same fallback.
    auto unnamed = read_account(R"({"user":{"id":"u","display_name":null}})");
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(account_display_name(*unnamed), "Commander");
    auto nobody = read_account(R"({"user":null})");
    ASSERT_TRUE(nobody);
    EXPECT_EQ(account_user_id(*nobody), "");
    EXPECT_EQ(account_display_name(*nobody), "Commander");
}

class RpcResponseRead : public ::testing::TestWithParam<ReadCase> {};
TEST_P(RpcResponseRead, FollowsTheRecordRules) {
    expect_read(GetParam(), read_rpc_response);
}
// Field names match case-sensitively, so "Payload" is an ignored extra. payload may be missing or
// null in either form but must be text when present. The list form takes exactly one element, a
// repeated payload is refused, and a bare number, string, null or boolean body is no reply at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, RpcResponseRead,
    ::testing::Values(ReadCase{R"({"payload":"{}"})", nullptr}, ReadCase{R"({})", nullptr},
                      ReadCase{R"({"payload":null,"Payload":5})", nullptr},
                      ReadCase{R"(["{}"])", nullptr}, ReadCase{R"([null])", nullptr},
                      ReadCase{R"([])", "length 0"}, ReadCase{R"(["a","b"])", "length 2"},
                      ReadCase{R"({"payload":5})", "payload"},
                      ReadCase{R"({"payload":"a","payload":"b"})", "duplicate"}, ReadCase{"5", ""},
                      ReadCase{R"("x")", ""}, ReadCase{"null", ""}, ReadCase{"true", ""}));

} // namespace
} // namespace veltrane

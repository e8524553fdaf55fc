// The account and news commands through the dispatcher, as the page calls them.

#include "config/launcher_config.hpp"
#include "main/dispatcher.hpp"
#include "support/test_env.hpp"

#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace veltrane {
namespace {

CommandResult call(const std::string& name, std::string_view args) {
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto answer = promise->get_future();
    auto parsed = json::parse(args);
    EXPECT_TRUE(parsed);
    bool handled = dispatch_command(PageCall{
        name, *parsed, [promise](CommandResult r) { promise->set_value(std::move(r)); }, nullptr});
    EXPECT_TRUE(handled);
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
        return std::unexpected("no answer");
    return answer.get();
}

TEST(AuthDispatch, RefusesMissingAndMistypedArgumentsBeforeRunning) {
    EXPECT_EQ(call("login", R"({"email":"a@b.example"})").error(),
              "invalid args `password` for command `login`: command login missing required key "
              "password");
    auto mistyped = call("register", R"({"email":"a","password":null,"displayName":"x"})");
    EXPECT_TRUE(mistyped.error().starts_with("invalid args `password` for command `register`: "))
        << mistyped.error();
    auto limit = call("fetch_news", R"({"limit":"8"})");
    EXPECT_TRUE(limit.error().starts_with("invalid args `limit` for command `fetch_news`: "))
        << limit.error();
    auto refresh = call("logout", R"({"accessToken":"a","refreshToken":7})");
    EXPECT_TRUE(refresh.error().starts_with("invalid args `refreshToken` for command `logout`: "))
        << refresh.error();
    auto token = call("fetch_news", R"({"limit":8,"accessToken":false})");
    EXPECT_TRUE(token.error().starts_with("invalid args `accessToken` for command `fetch_news`: "))
        << token.error();
    EXPECT_TRUE(call("confirm_password_reset", R"({"token":"t"})")
                    .error()
                    .ends_with("command confirm_password_reset missing required key newPassword"));
}

TEST(AuthDispatch, AnswersADevelopmentSessionAsJson) {
    test::set_env("KESS_DEV_MODE", "1");
    if (!launcher_config().dev_mode)
        GTEST_SKIP() << "the configuration of this process was built before";
    auto session = call("login", R"({"email":"pilot@example.com","password":"","extra":1})");
    ASSERT_TRUE(session) << session.error();
    auto parsed = json::parse(*session);
    ASSERT_TRUE(parsed);
    std::vector<std::string> keys;
    for (const auto& [key, value] : parsed->members)
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"access_token", "refresh_token", "user_id",
                                              "display_name", "email", "expires_at"}));
    EXPECT_EQ(json::find_last(*parsed, "email")->text, "pilot@example.com");
    EXPECT_EQ(json::find_last(*parsed, "display_name")->text, "Dev Commander");
    EXPECT_EQ(call("logout", R"({"accessToken":"dev-token"})"), CommandResult("null"));
    EXPECT_EQ(call("logout", R"({"accessToken":"dev-token","refreshToken":"dev-refresh"})"),
              CommandResult("null"));
}

} // namespace
} // namespace veltrane

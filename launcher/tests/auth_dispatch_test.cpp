// The account and news commands through the dispatcher, as the page calls them.

#include "config/launcher_config.hpp"
#include "main/command_table.hpp"
#include "support/test_env.hpp"

#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <iostream>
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

void answers_a_development_session() {
    ASSERT_TRUE(launcher_config().dev_mode);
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

// The configuration is built once a process, by whichever test asks for it first: the session is
// asked for in a process of its own (the program started again for this test alone), with
// KESS_DEV_MODE set before anything there reads the configuration. Its failures are written to
// its standard error, which the check shows, and its exit code says whether there were any.
TEST(AuthDispatch, AnswersADevelopmentSessionAsJson) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::set_env("KESS_DEV_MODE", "1");
    EXPECT_EXIT(
        {
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter intercept(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                answers_a_development_session();
            }
            for (int i = 0; i < failures.size(); ++i)
                std::cerr << failures.GetTestPartResult(i) << "\n";
            std::cerr.flush();
            std::_Exit(failures.size() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    test::unset_env("KESS_DEV_MODE"); // this process's own configuration stays as it is
}

} // namespace
} // namespace veltrane

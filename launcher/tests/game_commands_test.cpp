// The game commands as the page calls them: through the dispatcher, arguments and replies
// as JSON.

#include "dispatch/dispatch_from.hpp"
#include "main/command_table.hpp"
#include "support/temp_home.hpp"
#include "json/write.hpp"

#include <future>
#include <gtest/gtest.h>

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// Runs one command the way the page does: it parses args_json, hands a PageCall to
// dispatch_command and blocks on a promise that the reply callback fulfils. The callback holds the
// promise through a shared_ptr, so a reply arriving after this function has given up still has a
// live promise to fill. After 10 seconds without a reply it records a failure and returns an error
// instead of hanging the suite.
CommandResult game_call(std::string name, const std::string& args_json = "{}") {
    auto args = json::parse(args_json);
    EXPECT_TRUE(args) << args_json;
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto future = promise->get_future();
    PageCall c{std::move(name), *args, [promise](CommandResult r) { promise->set_value(r); },
               nullptr};
    EXPECT_TRUE(dispatch_command(std::move(c)));
    if (future.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "no reply within 10 s";
        return std::unexpected("no reply");
    }
    return future.get();
}

// Every game command must be registered to run as a task. ASSERT_NE stops the loop at the first
// missing name, so entry->runs is never read through a null entry.
TEST(GameCommands, AreRegisteredAsTasks) {
    for (const char* name :
         {"get_game_status", "launch_game", "get_install_path", "set_install_path",
          "uninstall_game", "uninstall_everything", "get_game_work", "wait_for_game_work"}) {
        const CommandEntry* entry = find_entry(command_table(), name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->runs, Runs::task) << name;
    }
}

TEST(GameCommands, StatusAndInstallPathReplies) {
    test::TempHome home;
    std::string game = (home.data_folder() / "Game").string();
    // The unknown key "x" shows that get_game_status ignores extra arguments. The reply's members
    // are checked by position, so the order installed, running, version, install_path is part of
    // what the page reads. In a fresh TempHome the version reads "not installed" and the path
    // defaults to the data folder's Game subfolder.
    auto status = game_call("get_game_status", R"({"x":1})");
    ASSERT_TRUE(status) << status.error();
    auto value = json::parse(*status);
    ASSERT_TRUE(value);
    ASSERT_EQ(value->members.size(), 4u);
    EXPECT_EQ(value->members[0].first, "installed");
    EXPECT_EQ(value->members[1].first, "running");
    EXPECT_EQ(value->members[2].first, "version");
    EXPECT_EQ(value->members[2].second.text, "not installed");
    EXPECT_EQ(value->members[3].first, "install_path");
    EXPECT_EQ(value->members[3].second.text, game);

    // get_install_path replies with the path as a compact JSON string. set_install_path replies
    // with JSON null, and the new path then comes back quoted. A relative path is refused with the
    // message the page shows.
    EXPECT_EQ(game_call("get_install_path"), json::write_compact(json::Ordered(game)));
    auto chosen = test::absolute_path("/srv/Veltrane");
    EXPECT_EQ(game_call("set_install_path", R"({"path":")" + chosen + "\"}"), "null");
    EXPECT_EQ(game_call("get_install_path"), "\"" + chosen + "\"");
    EXPECT_EQ(game_call("set_install_path", R"({"path":"Games"})").error(),
              "Install path must be an absolute path.");
}

TEST(GameCommands, ArgumentsAreCheckedByTheBridge) {
    test::TempHome home;
    // Arguments are checked by the bridge before launch_game runs. A missing key and a null where
    // a string is needed are both reported with the key and the command name. Only when both
    // tokens are strings does launch_game itself run, and it then fails because nothing is
    // installed.
    EXPECT_EQ(game_call("launch_game", R"({"accessToken":"a"})").error(),
              "invalid args `refreshToken` for command `launch_game`: command launch_game "
              "missing required key refreshToken");
    EXPECT_TRUE(game_call("launch_game", R"({"accessToken":null,"refreshToken":"r"})")
                    .error()
                    .starts_with("invalid args `accessToken` for command `launch_game`: "));
    EXPECT_TRUE(game_call("set_install_path", R"({"path":5})")
                    .error()
                    .starts_with("invalid args `path` for command `set_install_path`: "));
    EXPECT_EQ(game_call("launch_game", R"({"accessToken":"a","refreshToken":"r"})").error(),
              "Game not installed. Please download first.");
}

TEST(GameCommands, GameWorkRepliesAsThePageReadsThem) {
    // With no game work started, both fields are null. wait_for_game_work requires run. 4000000000
    // lies outside the 32-bit signed range, yet it is accepted as a run number and reported as
    // unknown rather than rejected as a bad argument.
    EXPECT_EQ(game_call("get_game_work"), R"({"work":null,"run":null})");
    EXPECT_EQ(game_call("wait_for_game_work").error(),
              "invalid args `run` for command `wait_for_game_work`: command wait_for_game_work "
              "missing required key run");
    EXPECT_EQ(game_call("wait_for_game_work", R"({"run":4000000000})").error(),
              "No game work 4000000000 is known.");
}

TEST(GameCommands, UninstallEverythingNeedsTheApplicationHandle) {
    // game_call always passes a null last member in its PageCall, and the test's name ties that to
    // this command failing. Only the failure is checked, not its message.
    EXPECT_FALSE(game_call("uninstall_everything"));
}

} // namespace
} // namespace veltrane

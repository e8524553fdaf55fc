/*
 * Drives the command dispatcher through the real table and through small handmade tables. Names
 * are matched exactly, with the last entry winning among duplicates. A bad argument fails with a
 * fixed text naming the command and key. Replies come back as compact JSON text, and task commands
 * run off the caller's thread, side by side, with a thrown exception turned into an error reply.
 * The call helper waits up to ten seconds for each reply.
 */
#include "dispatch/command_args.hpp"
#include "dispatch/dispatch_from.hpp"
#include "main/command_table.hpp"
#include "support/temp_home.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <thread>

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// Dispatches one call and waits (bounded) for its reply.
struct Outcome {
    bool handled = false;
    // Stays empty when the name was not handled or no reply came within ten seconds.
    std::optional<CommandResult> result;
};

// The promise is shared with the reply callback, so a reply arriving after the wait has timed out
// still has a live promise to set.
Outcome call(std::string name, const std::string& args_json = "{}") {
    auto args = json::parse(args_json);
    EXPECT_TRUE(args) << args_json;
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto future = promise->get_future();
    PageCall c{std::move(name), *args, [promise](CommandResult r) { promise->set_value(r); },
               nullptr};
    Outcome out;
    out.handled = dispatch_command(std::move(c));
    // Only a handled call will ever answer; an unhandled one is reported without waiting.
    if (out.handled && future.wait_for(10s) == std::future_status::ready)
        out.result = future.get();
    return out;
}

// Case, a trailing space, a prefix and the empty name all miss, so matching is exact.
TEST(Dispatcher, UnknownNamesAreNotHandled) {
    for (const char* name : {"", "Get_Settings", "get_settings ", "get_setting", "plugin:x|y"})
        EXPECT_FALSE(call(name).handled) << '"' << name << '"';
}

// A multiset keeps duplicates, so a name listed twice would make the comparison fail.
TEST(Dispatcher, TheTableHoldsEachCommandOnce) {
    std::multiset<std::string_view> names;
    for (const auto& entry : command_table())
        names.insert(entry.name);
    const std::multiset<std::string_view> expected{"check_for_updates",
                                                   "confirm_password_reset",
                                                   "download_update",
                                                   "fetch_news",
                                                   "get_download_progress",
                                                   "get_game_status",
                                                   "get_game_work",
                                                   "get_install_path",
                                                   "get_installed_version",
                                                   "get_session",
                                                   "get_settings",
                                                   "launch_game",
                                                   "login",
                                                   "logout",
                                                   "register",
                                                   "reset_password",
                                                   "restart_app",
                                                   "save_settings",
                                                   "set_install_path",
                                                   "uninstall_everything",
                                                   "uninstall_game",
                                                   "wait_for_game_work"};
    EXPECT_EQ(names, expected);
    // restart_app is the only entry checked to run in place rather than as a task.
    EXPECT_EQ(find_entry(command_table(), "restart_app")->runs, Runs::in_place);
}

TEST(Dispatcher, EveryCommandOfTheTableIsFoundByItsExactName) {
    // Each lookup must return that very entry, so no earlier entry with the same name shadows it.
    for (const auto& entry : command_table())
        EXPECT_EQ(find_entry(command_table(), entry.name), &entry);
}

// Lookup and dispatch both take the later of two same-named entries; a shorter prefix finds
// nothing.
TEST(Dispatcher, OfTwoEntriesWithOneNameTheLastRunsAndIsFound) {
    std::vector<CommandEntry> table{
        {"twice", Runs::in_place, [](const PageCall&) { return reply_text("first"); }},
        {"twice", Runs::in_place, [](const PageCall&) { return reply_text("last"); }},
    };
    EXPECT_EQ(find_entry(table, "twice"), &table[1]);
    EXPECT_EQ(find_entry(table, "twic"), nullptr);
    std::optional<CommandResult> reply;
    ASSERT_TRUE(dispatch_from(table, {"twice", json::make_object(),
                                      [&](CommandResult r) { reply = std::move(r); }, nullptr}));
    ASSERT_TRUE(reply);
    // The reply holds JSON text, so the string comes back with its quotes.
    EXPECT_EQ(**reply, "\"last\"");
}

struct ArgumentCase {
    const char* command;
    const char* args;
    const char* error; // the whole text the page receives
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
    *os << c.command << ' ' << c.args;
}

class ArgumentTexts : public ::testing::TestWithParam<ArgumentCase> {};

// Every command with arguments fails a bad call with these texts, before it does anything; the
// first argument in the command's order that fails is named.
TEST_P(ArgumentTexts, AreThePagesTexts) {
    // A temporary home keeps commands that touch settings away from the real data folder.
    test::TempHome home;
    const auto& c = GetParam();
    auto out = call(c.command, c.args);
    ASSERT_TRUE(out.result) << c.command;
    ASSERT_FALSE(*out.result) << **out.result;
    EXPECT_EQ(out.result->error(), c.error);
}

// Texts read "invalid args `key` for command `name`: " followed by either the missing-key wording
// or "invalid type: kind, expected type". -1 counts as signed, 7 as unsigned, 1.5 as
// floating-point, {} as a map and [..] as a sequence. 4294967296 is an unsigned integer too large
// for 32 bits. fetch_news names limit before accessToken. Nested settings errors add the field
// name. Test names join the index and command because commands repeat.
INSTANTIATE_TEST_SUITE_P(
    Commands, ArgumentTexts,
    ::testing::Values(
        ArgumentCase{"login", R"({})",
                     "invalid args `email` for command `login`: command login missing required "
                     "key email"},
        ArgumentCase{"login", R"({"email":"a@b","password":7})",
                     "invalid args `password` for command `login`: invalid type: an unsigned "
                     "integer, expected a string"},
        ArgumentCase{"register", R"({"email":"a@b","password":"p"})",
                     "invalid args `displayName` for command `register`: command register missing "
                     "required key displayName"},
        ArgumentCase{"get_session", R"({"refreshToken":null})",
                     "invalid args `refreshToken` for command `get_session`: invalid type: null, "
                     "expected a string"},
        ArgumentCase{"logout", R"({"accessToken":"a","refreshToken":false})",
                     "invalid args `refreshToken` for command `logout`: invalid type: a boolean, "
                     "expected a string"},
        ArgumentCase{"logout", R"({"refreshToken":"r"})",
                     "invalid args `accessToken` for command `logout`: command logout missing "
                     "required key accessToken"},
        ArgumentCase{"reset_password", R"({"email":["a"]})",
                     "invalid args `email` for command `reset_password`: invalid type: a sequence, "
                     "expected a string"},
        ArgumentCase{"confirm_password_reset", R"({"newPassword":"p"})",
                     "invalid args `token` for command `confirm_password_reset`: command "
                     "confirm_password_reset missing required key token"},
        ArgumentCase{"fetch_news", R"({"limit":-1,"accessToken":5})",
                     "invalid args `limit` for command `fetch_news`: invalid type: a signed "
                     "integer, expected an unsigned 32-bit integer"},
        ArgumentCase{"fetch_news", R"({"accessToken":5})",
                     "invalid args `accessToken` for command `fetch_news`: invalid type: an "
                     "unsigned integer, expected a string"},
        ArgumentCase{"check_for_updates", R"({"channel":1.5})",
                     "invalid args `channel` for command `check_for_updates`: invalid type: a "
                     "floating-point number, expected a string"},
        ArgumentCase{"download_update", R"({"channel":{}})",
                     "invalid args `channel` for command `download_update`: invalid type: a map, "
                     "expected a string"},
        ArgumentCase{"launch_game", R"({"accessToken":"a"})",
                     "invalid args `refreshToken` for command `launch_game`: command launch_game "
                     "missing required key refreshToken"},
        ArgumentCase{"set_install_path", R"({"path":true})",
                     "invalid args `path` for command `set_install_path`: invalid type: a "
                     "boolean, expected a string"},
        ArgumentCase{"wait_for_game_work", R"({"run":4294967296})",
                     "invalid args `run` for command `wait_for_game_work`: invalid type: an "
                     "unsigned integer, expected an unsigned 32-bit integer"},
        ArgumentCase{"save_settings", R"({"settings":{"sound_effects":null}})",
                     "invalid args `settings` for command `save_settings`: field `sound_effects`: "
                     "invalid type: null, expected a boolean"}),
    [](const auto& info) { return std::to_string(info.index) + "_" + info.param.command; });

TEST(Dispatcher, ArgumentFailuresUseTheBridgeTexts) {
    test::TempHome home;
    // An unknown key does not stand in for the required settings object.
    auto missing = call("save_settings", R"({"x":1})");
    ASSERT_TRUE(missing.result);
    EXPECT_EQ(missing.result->error(), "invalid args `settings` for command `save_settings`: "
                                       "command save_settings missing required key settings");

    auto wrong = call("save_settings", R"({"settings":{"auto_update":"yes"}})");
    ASSERT_TRUE(wrong.result);
    ASSERT_FALSE(*wrong.result);
    EXPECT_TRUE(
        wrong.result->error().starts_with("invalid args `settings` for command `save_settings`: "))
        << wrong.result->error();
    // Both failures happen before anything is written: the data folder is never created.
    EXPECT_FALSE(std::filesystem::exists(home.data_folder()));
}

// Saving answers null and ignores the extra top-level key. Reading merges the saved value with
// defaults, and the default install path is the data folder's Game subfolder, encoded the same way
// as the rest of the reply.
TEST(Dispatcher, RepliesAreCompactJsonWithNullForNoValue) {
    test::TempHome home;
    auto saved = call("save_settings", R"({"settings":{"auto_update":false},"extra":1})");
    ASSERT_TRUE(saved.result && *saved.result);
    EXPECT_EQ(**saved.result, "null");
    auto read = call("get_settings");
    ASSERT_TRUE(read.result && *read.result);
    EXPECT_EQ(**read.result,
              "{\"install_path\":" +
                  json::write_compact(json::Ordered((home.data_folder() / "Game").string())) +
                  ",\"build_channel\":\"playtest\",\"auto_update\":false,"
                  "\"sound_effects\":true,\"minimize_to_tray\":false}");
}

// For optional arguments, null and absent both mean not given. A quoted number, or a value above
// 2^32 - 1, is still an error.
TEST(Dispatcher, OptionalArgumentsTreatNullAsNotGiven) {
    PageCall c{"fetch_news", *json::parse(R"({"limit":null,"channel":"beta"})"), nullptr, nullptr};
    EXPECT_EQ(*optional_u32(c, "limit"), std::nullopt);
    EXPECT_EQ(*optional_u32(c, "absent"), std::nullopt);
    EXPECT_EQ(*optional_text(c, "channel"), "beta");
    c.args = *json::parse(R"({"limit":"8"})");
    EXPECT_TRUE(optional_u32(c, "limit")
                    .error()
                    .starts_with("invalid args `limit` for command `fetch_news`: "));
    c.args = *json::parse(R"({"limit":4294967296})");
    EXPECT_FALSE(optional_u32(c, "limit"));
    c.name = "login";
    c.args = *json::parse(R"({"email":"a@b"})");
    EXPECT_EQ(required_text(c, "password").error(),
              "invalid args `password` for command `login`: command login missing required key "
              "password");
    c.args = *json::parse(R"({"password":null})");
    // A required argument does not accept null.
    EXPECT_FALSE(required_text(c, "password"));
}

TEST(Dispatcher, CommandsRunSideBySideOffTheCallersThread) {
    // The slow command finishes only after the quick one has answered: they must overlap.
    std::promise<void> quick_done;
    // Shared so the slow command's lambda can hold its own copy of the future.
    auto quick_future = quick_done.get_future().share();
    const auto caller = std::this_thread::get_id();
    // Atomic because the command lambdas write it from worker threads.
    std::atomic<bool> ran_on_caller{false};
    std::vector<CommandEntry> table{
        {"slow", Runs::task,
         [&, quick_future](const PageCall&) -> CommandResult {
             ran_on_caller = ran_on_caller || std::this_thread::get_id() == caller;
             // A bounded wait makes the slow command return an error instead of hanging the test.
             // That error shows up when the slow reply is checked.
             if (quick_future.wait_for(10s) != std::future_status::ready)
                 return std::unexpected("the quick command never answered");
             return reply_text("slow");
         }},
        {"quick", Runs::task,
         [&](const PageCall&) -> CommandResult {
             ran_on_caller = ran_on_caller || std::this_thread::get_id() == caller;
             return reply_text("quick");
         }},
        {"faulty", Runs::task,
         [](const PageCall&) -> CommandResult { throw std::runtime_error("boom"); }},
    };
    // The slow command is dispatched first. If dispatching ran it on the caller, the quick command
    // could not be dispatched until the wait timed out, and the slow reply would be an error.
    std::promise<CommandResult> slow_reply, faulty_reply;
    ASSERT_TRUE(dispatch_from(table, {"slow", json::make_object(),
                                      [&](CommandResult r) { slow_reply.set_value(r); }, nullptr}));
    ASSERT_TRUE(dispatch_from(table, {"quick", json::make_object(),
                                      [&](CommandResult r) {
                                          EXPECT_EQ(*r, "\"quick\"");
                                          quick_done.set_value();
                                      },
                                      nullptr}));
    ASSERT_TRUE(
        dispatch_from(table, {"faulty", json::make_object(),
                              [&](CommandResult r) { faulty_reply.set_value(r); }, nullptr}));
    auto slow = slow_reply.get_future();
    ASSERT_EQ(slow.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(*slow.get(), "\"slow\"");
    auto faulty = faulty_reply.get_future();
    ASSERT_EQ(faulty.wait_for(10s), std::future_status::ready);
    // The exception thrown by faulty comes back as an error reply that contains its message,
    // rather than escaping the worker.
    EXPECT_NE(faulty.get().error().find("boom"), std::string::npos);
    EXPECT_FALSE(ran_on_caller);
}

} // namespace
} // namespace veltrane

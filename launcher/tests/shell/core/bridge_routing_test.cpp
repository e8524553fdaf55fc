// The bridge's routing and checks, the replies' envelopes and the app handle, on the core alone.
#include "test_page_view.hpp"

#include "context/permissions.hpp"
#include "shell/bridge_reply.hpp"

namespace veltrane::test {
namespace {

// The cases show the order of the checks. JSON syntax comes first, then the object shape, the
// command name and an object for the arguments; "args":null counts as no arguments. Plugin
// commands are then checked against the page's origin before their existence is checked, so an
// unknown plugin command from the launcher's own page is refused rather than reported as not
// found. Other commands are refused from foreign pages and otherwise reported as not found.
TEST_F(CoreShell, MessagesAreCheckedAndRoutedByNameAndOrigin) {
    // Only this exact origin counts as the launcher's own. A host that merely starts with
    // "localhost", and a missing address, are both refused.
    const std::string own = "kess://localhost/index.html";
    const struct {
        std::optional<std::string> address;
        std::string message;
        std::string answer;
    } cases[] = {
        {own, "not json",
         "error invalid bridge message: an invalid literal (true, false and null are the "
         "literals)"},
        {own, "[1]", "error invalid bridge message: not a JSON object"},
        {own, R"({"args":{}})", "error invalid bridge message: no command name"},
        {own, R"({"name":"x","args":[1]})",
         "error invalid bridge message: the arguments of x are not an object"},
        {own, R"({"name":"plugin:app|version"})", "ok \"1.2.3\""},
        {own, R"({"name":"plugin:app|name","args":null})", "ok \"veltrane-launcher\""},
        {"https://example.com/", R"({"name":"plugin:app|version"})",
         "error " + refusal_text("plugin:app|version")},
        {"kess://localhostile/", R"({"name":"plugin:app|version"})",
         "error " + refusal_text("plugin:app|version")},
        {std::nullopt, R"({"name":"plugin:app|version"})",
         "error " + refusal_text("plugin:app|version")},
        {own, R"({"name":"plugin:no|such"})", "error " + refusal_text("plugin:no|such")},
        {own, R"({"name":"get_game_status"})", "ok null"},
        {own, R"({"name":"no_such_command"})", "error Command no_such_command not found"},
        {"https://example.com/", R"({"name":"get_game_status"})",
         "error Command get_game_status not allowed: the page is not the launcher's own"},
    };
    for (const auto& c : cases) {
        view.address = c.address;
        EXPECT_EQ(text_of(send(c.message)), c.answer)
            << c.message << " from " << c.address.value_or("(none)");
    }
    // Only the single allowed app command reached the launcher's command handler. Malformed,
    // refused and unknown messages never did.
    EXPECT_EQ(commands, std::vector<std::string>{"get_game_status"});
}

TEST_F(CoreShell, AGrantedServiceTheLauncherDidNotRegisterIsNotSupported) {
    // Emptying the registered services on the shell that is already built is enough for the next
    // call to miss them. A granted command then answers "not supported" instead of a refusal.
    shell->builder.services = {};
    EXPECT_EQ(text_of(call("plugin:store|load", R"({"path":"a.dat"})")),
              "error plugin:store|load is not supported");
    EXPECT_EQ(text_of(call("plugin:app|version")), "ok \"1.2.3\""); // the core's own are there
}

// make_page_reply returns a sink for one call. Its first answer is wrapped in an {"ok":…} or
// {"error":…} envelope and posted through on_main. Later answers are dropped, and a sink destroyed
// without an answer posts a fixed error.
TEST(PageReply, TheFirstAnswerReachesThePageOnTheMainThreadAndAnUnansweredCallIsSettled) {
    MainQueue queue;
    // This RunOnMain only queues the work, so nothing reaches the page until run_all.
    RunOnMain on_main = [&queue](std::function<void()> work) {
        queue.work.push_back(std::move(work));
    };
    std::vector<std::string> sent;
    {
        auto sink = make_page_reply(on_main, [&](const std::string& e) { sent.push_back(e); });
        sink(std::string("[1,2]"));
        // This second answer is dropped: the only envelope this sink ever sends is {"ok":[1,2]}.
        sink(std::unexpected(std::string("too late")));
        EXPECT_TRUE(sent.empty()); // nothing leaves before the main thread runs
    }
    // The temporary sink is destroyed unanswered at the end of this statement, which produces the
    // second envelope.
    make_page_reply(on_main, [&](const std::string& e) { sent.push_back(e); });
    {
        auto failing = make_page_reply(on_main, [&](const std::string& e) { sent.push_back(e); });
        // The error text is JSON-escaped inside the envelope, so its quotes arrive as \".
        failing(std::unexpected(std::string("it \"broke\"")));
    }
    queue.run_all();
    EXPECT_EQ(sent, (std::vector<std::string>{R"({"ok":[1,2]})",
                                              R"({"error":"the call ended without an answer"})",
                                              R"({"error":"it \"broke\""})"}));
}

// The app handle posts emit, call_back and exit to the main queue. Emit wraps a valid payload in
// an event object addressed to each listener. A payload that is not JSON sends nothing, so two
// scripts result instead of three.
TEST_F(CoreShell, TheAppHandleWorksOnTheMainThreadAndOnlyWhileTheShellLives) {
    // Listening answers with event id 1, which appears in the emitted object. Handler 4 becomes
    // the callback the script runs.
    ASSERT_EQ(text_of(call("plugin:event|listen", R"({"event":"progress","handler":4})")), "ok 1");
    shell->app->emit("progress", R"({"done":1})");
    shell->app->emit("progress", "{not json");
    shell->app->call_back(9, "[true]");
    shell->app->exit(3);
    // Nothing reaches the view until the main queue runs.
    EXPECT_TRUE(view.scripts.empty());
    main_queue->run_all();
    EXPECT_EQ(
        view.scripts,
        (std::vector<std::string>{
            R"(window.__launcherBridge && window.__launcherBridge.runCallback(4, {"event":"progress","id":1,"payload":{"done":1}});)",
            R"(window.__launcherBridge && window.__launcherBridge.runCallback(9, [true]);)"}));
    EXPECT_EQ(view.exit_code, 3);

    // The copied handle outlives the shell, but after the reset its calls have no effect: the exit
    // code stays 3 and no script is added.
    auto app = shell->app;
    shell.reset();
    app->exit(5);
    app->emit("progress", "{}");
    main_queue->run_all();
    EXPECT_EQ(view.exit_code, 3);
    EXPECT_EQ(view.scripts.size(), 2u);
}

} // namespace
} // namespace veltrane::test

// What every backend shares through the core: the crash rules, the start order and the posted
// bridge channel (the Windows web view's), on the core alone.
#include "test_page_view.hpp"

#include "shell/bridge_script.hpp"
#include "shell/crash_policy.hpp"
#include "shell/shell_start.hpp"

namespace veltrane::test {
namespace {

TEST_F(CoreShell, APageThatKeepsCrashingIsReloadedUpToTheLimitThenOffersRestartOrQuit) {
    for (int i = 0; i < max_page_reloads; ++i)
        EXPECT_EQ(after_page_crash(*shell), CrashStep::reload) << i;
    EXPECT_EQ(after_page_crash(*shell), CrashStep::offer_restart);
    EXPECT_EQ(after_page_crash(*shell), CrashStep::offer_restart);

    offer_restart(*shell);
    ASSERT_EQ(view.messages.size(), 1u);
    const MessageRequest& m = view.messages[0];
    EXPECT_EQ(m.kind, MessageRequest::Kind::error);
    EXPECT_EQ(m.buttons, MessageRequest::Buttons::ok_cancel);
    EXPECT_EQ(m.title, "Veltrane");
    EXPECT_EQ(m.message, "The launcher's window stopped working.");
    EXPECT_EQ(m.detail, "Restart the launcher to try again, or quit.");
    EXPECT_EQ(m.accept_label, "Restart");
    EXPECT_EQ(m.decline_label, "Quit");
    // Quitting ends the launcher like closing its window. (Restarting ends the test's process.)
    view.message_done(false);
    EXPECT_EQ(view.exit_code, 0);
}

struct StartRecord {
    std::vector<std::string> steps;
    std::function<void()> ready; // the web view's, when the test hands it over later
};

StartSteps recording_steps(StartRecord& record) {
    StartSteps s;
    s.create_window = [&record] { record.steps.emplace_back("window"); };
    s.create_web_view = [&record](std::function<void()> ready) {
        record.steps.emplace_back("web view");
        record.ready = std::move(ready);
    };
    s.handle_crashes = [&record] { record.steps.emplace_back("crashes"); };
    s.load = [&record](const std::string& address) { record.steps.push_back("load " + address); };
    s.show = [&record] { record.steps.emplace_back("show"); };
    return s;
}

TEST_F(CoreShell, TheShellStartsInOrderOnceTheWebViewIsThereAndASetupFailureEndsIt) {
    StartRecord record;
    bool setup_ran = false;
    shell->builder.setup =
        [&](const std::shared_ptr<const AppHandle>&) -> std::expected<void, std::string> {
        record.steps.emplace_back("setup");
        setup_ran = true;
        return {};
    };
    start_shell(*shell, recording_steps(record));
    // The web view comes later (on Windows from the loop): nothing after it has run yet.
    EXPECT_EQ(record.steps, (std::vector<std::string>{"window", "web view"}));
    record.ready();
    EXPECT_EQ(record.steps, (std::vector<std::string>{"window", "web view", "crashes",
                                                      "load kess://localhost/", "show", "setup"}));
    EXPECT_FALSE(view.exit_code);

    // A hidden window is not shown; another page and origin give the first address; a failed
    // setup hook ends the launcher with 101.
    StartRecord second;
    shell->context.windows[0].visible = false;
    shell->context.windows[0].page = "other.html";
    shell->origin = http_page_origin;
    shell->builder.setup =
        [](const std::shared_ptr<const AppHandle>&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("no"));
    };
    start_shell(*shell, recording_steps(second));
    second.ready();
    EXPECT_EQ(second.steps, (std::vector<std::string>{"window", "web view", "crashes",
                                                      "load http://kess.localhost/other.html"}));
    EXPECT_EQ(view.exit_code, 101);
}

TEST_F(CoreShell, PostedMessagesAreAnsweredByTheirCallNumberFromTheOwnOriginOnly) {
    shell->origin = http_page_origin;
    view.address = "http://kess.localhost/";
    const std::string own = "http://kess.localhost/";
    const struct {
        std::string sender;
        std::string text;
        std::vector<std::string> posted;
    } cases[] = {
        {own,
         R"({"call":7,"message":"{\"name\":\"plugin:app|version\"}"})",
         {R"({"call":7,"reply":{"ok":"1.2.3"}})"}},
        {own,
         R"({"call":8,"message":"{\"name\":\"get_game_status\",\"args\":{}}"})",
         {R"({"call":8,"reply":{"ok":null}})"}},
        {own,
         R"({"call":9,"message":"{\"name\":\"no_such_command\"}"})",
         {R"({"call":9,"reply":{"error":"Command no_such_command not found"}})"}},
        {own,
         R"({"call":10,"message":{"name":"plugin:app|version"}})",
         {R"({"call":10,"reply":{"error":"invalid bridge message: not a JSON text"}})"}},
        // Nobody to answer: dropped.
        {own, R"({"message":"{\"name\":\"plugin:app|version\"}"})", {}},
        {own, R"({"call":-1,"message":"{\"name\":\"plugin:app|version\"}"})", {}},
        {own, "not json", {}},
        // Another origin's document (a frame, or a page navigated to) gets nothing at all, and
        // the launcher's own scheme is not this web view's origin.
        {"https://example.com/", R"({"call":1,"message":"{\"name\":\"get_game_status\"}"})", {}},
        {"http://kess.localhost.example.com/",
         R"({"call":2,"message":"{\"name\":\"get_game_status\"}"})",
         {}},
        {"kess://localhost/", R"({"call":3,"message":"{\"name\":\"get_game_status\"}"})", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> posted;
        handle_posted_message(*shell, c.sender, c.text,
                              [&posted](const std::string& reply) { posted.push_back(reply); });
        main_queue->run_all();
        EXPECT_EQ(posted, c.posted) << c.text << " from " << c.sender;
    }
    EXPECT_EQ(commands, std::vector<std::string>{"get_game_status"});
}

TEST(BridgeScript, ThePostedChannelsScriptStaysInTheTopFrameOfItsOrigin) {
    std::string script = posted_bridge_script("http://kess.localhost");
    EXPECT_NE(script.find("window !== window.top || location.origin !== 'http://kess.localhost'"),
              std::string::npos);
    EXPECT_EQ(script.find("@ORIGIN@"), std::string::npos);
    EXPECT_NE(script.find("window.chrome.webview"), std::string::npos);
    // Both channels carry the same bridge.
    for (const std::string& s : {script, bridge_script()})
        EXPECT_NE(s.find("Object.defineProperty(window, '__launcherBridge'"), std::string::npos);
}

} // namespace
} // namespace veltrane::test

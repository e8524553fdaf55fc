// The command bridge: the permission check, launcher commands, events and unknown names.
#include "shell/services.hpp"
#include "shell_harness.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace veltrane::test {
namespace {

// One ShellHarness serves the whole suite: it is created before the first test and deleted after
// the last, so the window, the listeners and the record of commands carry over from test to test.
class ShellBridge : public ::testing::Test {
  protected:
    static ShellHarness* h;
    static void SetUpTestSuite() { h = new ShellHarness; }
    static void TearDownTestSuite() {
        delete h;
        h = nullptr;
    }
};
ShellHarness* ShellBridge::h = nullptr;

TEST_F(ShellBridge, GrantedKeysPassAndOthersAreRefused) {
    // Exactly one of ok and error is set: ok holds the expected answer and error the expected
    // failure text.
    struct Case {
        const char* key;
        Json args;
        std::optional<Json> ok;           // the answer, when the call succeeds
        std::optional<std::string> error; // the failure text, when it fails
    };
    // Three outcomes: granted keys answer, keys of plugins the shell lacks are 'not supported',
    // and keys outside the grant are refused by the ACL without running.
    const Case cases[] = {
        {"plugin:app|version", Json::object(), Json("1.2.3"), {}},
        {"plugin:app|name", Json::object(), Json("Veltrane"), {}},
        {"plugin:window|is_maximized", {{"label", "main"}}, Json(false), {}},
        {"plugin:window|title", {{"label", "main"}}, Json("Veltrane"), {}},
        {"plugin:menu|new", Json::object(), {}, "plugin:menu|new is not supported"},
        {"plugin:path|join", Json::object(), {}, "plugin:path|join is not supported"},
        {"plugin:window|set_title",
         {{"label", "main"}, {"value", "x"}},
         {},
         "Command plugin:window|set_title not allowed by ACL"},
        {"plugin:window|hide", Json::object(), {}, "Command plugin:window|hide not allowed by ACL"},
        {"plugin:window|set_size",
         Json::object(),
         {},
         "Command plugin:window|set_size not allowed by ACL"},
        {"plugin:window|create",
         Json::object(),
         {},
         "Command plugin:window|create not allowed by ACL"},
        {"plugin:shell|execute",
         Json::object(),
         {},
         "Command plugin:shell|execute not allowed by ACL"},
        {"plugin:shell|spawn", Json::object(), {}, "Command plugin:shell|spawn not allowed by ACL"},
        {"plugin:webview|print",
         Json::object(),
         {},
         "Command plugin:webview|print not allowed by ACL"},
        {"plugin:fs|read_file",
         Json::object(),
         {},
         "Command plugin:fs|read_file not allowed by ACL"},
    };
    for (const auto& c : cases) {
        auto a = h->invoke(c.key, c.args);
        if (c.ok) {
            ASSERT_TRUE(a.ok) << c.key << ": " << a.error.value_or("");
            EXPECT_EQ(*a.ok, *c.ok) << c.key;
        } else {
            ASSERT_TRUE(a.error) << c.key;
            EXPECT_EQ(*a.error, *c.error) << c.key;
        }
    }
    // The refused call did nothing.
    EXPECT_STREQ(gtk_window_get_title(h->window()), "Veltrane");
}

TEST_F(ShellBridge, LauncherCommandsGoToTheDispatcherUnchecked) {
    // Commands without the plugin: prefix skip the permission check and go straight to the
    // launcher's dispatcher.
    auto settings = h->invoke("get_settings");
    ASSERT_TRUE(settings.ok) << settings.error.value_or("");
    EXPECT_EQ((*settings.ok)["build_channel"], "playtest");
    EXPECT_EQ((*settings.ok)["minimize_to_tray"], false);

    struct Case {
        const char* name;
        const char* error;
    };
    // Names must match exactly: a change of case or a trailing space makes a different, unknown
    // command.
    const Case refused[] = {
        {"no_such_command", "Command no_such_command not found"},
        {"", "Command  not found"},
        {"GET_SETTINGS", "Command GET_SETTINGS not found"},
        {"get_settings ", "Command get_settings  not found"},
    };
    for (const auto& c : refused) {
        auto a = h->invoke(c.name);
        ASSERT_TRUE(a.error) << c.name;
        EXPECT_EQ(*a.error, c.error);
    }
    // The last refused name still appears in the dispatcher's record, which shows that unknown
    // names reached the dispatcher unchecked instead of being stopped by the bridge.
    EXPECT_EQ(h->record().commands.back(), "get_settings ");
}

TEST_F(ShellBridge, ManyCallsAtOnceEachGetTheirOwnReply) {
    // Fifty calls are in flight together, alternating between a plugin key and a launcher command.
    // Checking each answer by the parity of its index proves that no reply went to another call's
    // promise.
    auto r = h->run(R"JS(
        const calls = [];
        for (let i = 0; i < 50; i++)
          calls.push(window.__launcherBridge.invoke(i % 2 ? 'get_settings' : 'plugin:app|version', {}));
        const answers = await Promise.all(calls);
        return answers.every((a, i) => i % 2 ? a.build_channel === 'playtest' : a === '1.2.3');
    )JS");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, true);
}

TEST_F(ShellBridge, MalformedCallsAreRefusedWithAText) {
    // Posts raw messages that bypass __launcherBridge: a non-JSON string, a number, args given as
    // an array, and a message without a name. Each reply must be a JSON object holding an error.
    auto r = h->run(R"JS(
        const post = (m) => window.webkit.messageHandlers.launcher.postMessage(m).then(JSON.parse);
        return [await post('not json'), await post(42), await post('{"name":"x","args":[1]}'),
                await post('{"args":{}}')];
    )JS");
    ASSERT_TRUE(r) << r.error();
    for (const auto& answer : *r) {
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_TRUE(answer["error"].get<std::string>().starts_with("invalid bridge message"));
    }
}

// A message the reader refuses says why: nesting past the limit (a message deep enough to exhaust
// the stack once ended the launcher), a string with an unpaired surrogate.
TEST_F(ShellBridge, AnUnreadableMessageSaysWhatIsWrong) {
    // The two objects plus 510 arrays make 512 levels, which is accepted. 511 arrays make 513
    // levels and are refused, and so are 100000 arrays even for a launcher command, with the
    // launcher still answering afterwards.
    auto r = h->run(R"JS(
        const post = (m) => window.webkit.messageHandlers.launcher.postMessage(m).then(JSON.parse);
        const nest = (n) => '['.repeat(n) + ']'.repeat(n);
        const call = (name, deep) => `{"name":"${name}","args":{"deep":${nest(deep)}}}`;
        return [await post(call('plugin:app|version', 510)), // 512 levels with the two objects
                await post(call('plugin:app|version', 511)),
                await post(call('get_settings', 100000)),
                await post(JSON.stringify({ name: 'plugin:app|version', args: { t: 'a\ud800b' } }))];
    )JS");
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 4u);
    EXPECT_EQ((*r)[0], (Json{{"ok", "1.2.3"}}));
    for (int i : {1, 2})
        EXPECT_EQ((*r)[i], (Json{{"error", "invalid bridge message: document nested deeper than "
                                           "512 levels"}}));
    ASSERT_TRUE((*r)[3].contains("error")) << (*r)[3].dump();
    // Only the prefix and the surrogate phrase are fixed; the rest of the text may vary.
    const auto surrogate = (*r)[3]["error"].get<std::string>();
    EXPECT_TRUE(surrogate.starts_with("invalid bridge message: ")) << surrogate;
    EXPECT_NE(surrogate.find("a surrogate without its pair"), std::string::npos) << surrogate;
}

TEST_F(ShellBridge, EventsReachTheirListenersFromAnyThreadUntilUnlistened) {
    // registerCallback turns the JS function into a handler that plugin:event|listen takes. The
    // listen call answers with an unsigned event id, used later to unlisten.
    auto listen = h->run(R"JS(
        window.received = [];
        const handler = window.__launcherBridge.registerCallback((e) => window.received.push(e));
        const id = await window.__launcherBridge.invoke('plugin:event|listen',
            { event: 'update-available', target: { kind: 'Any' }, handler });
        return id;
    )JS");
    ASSERT_TRUE(listen) << listen.error();
    ASSERT_TRUE(listen->is_number_unsigned());
    const auto event_id = listen->get<std::uint64_t>();

    auto app = h->shell().app;
    // Emits from a thread other than the GTK one. 'something-else' has no listener, so exactly one
    // event must arrive.
    std::thread([app] {
        app->emit("update-available", R"({"available":true,"latest_version":"0.9.1"})");
        app->emit("something-else", "{}");
    }).join();
    auto received = [&] { return h->run("return window.received;").value_or(Json::array()); };
    // Delivery goes through the main loop, so the loop is pumped until the listener has seen the
    // event.
    ASSERT_TRUE(pump_until([&] { return received().size() == 1; }));
    EXPECT_EQ(received()[0],
              (Json{{"event", "update-available"},
                    {"id", event_id},
                    {"payload", {{"available", true}, {"latest_version", "0.9.1"}}}}));

    auto un =
        h->invoke("plugin:event|unlisten", {{"event", "update-available"}, {"eventId", event_id}});
    ASSERT_TRUE(un.ok) << un.error.value_or("");
    // After unlisten, a fresh emit gets 300 ms of pumping and must not reach the listener.
    app->emit("update-available", "{}");
    pump_for(300ms);
    EXPECT_EQ(received().size(), 1u);
}

} // namespace
} // namespace veltrane::test

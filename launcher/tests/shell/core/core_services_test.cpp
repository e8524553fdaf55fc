// The shell's services on the core alone: what they read from the page, what they ask of the web
// view and what the page is answered.
#include "test_page_view.hpp"

#include "platform/files.hpp"
#include "support/temp_home.hpp"

namespace veltrane::test {
namespace {

// Listeners get increasing event ids starting at 1. Emitting runs each matching listener's
// callback with the event name, listener id and payload, and a missing payload becomes null.
// emit_to reaches listeners only when the target label is "main"; the label "other" delivers
// nothing.
TEST_F(CoreShell, EventsReachTheirListenersUntilUnlistenedOrANewDocument) {
    EXPECT_EQ(text_of(call("plugin:event|listen", R"({"event":"a","handler":7})")), "ok 1");
    EXPECT_EQ(text_of(call("plugin:event|listen", R"({"event":"b","handler":8})")), "ok 2");
    EXPECT_EQ(text_of(call("plugin:event|emit", R"({"event":"a","payload":{"n":1}})")), "ok null");
    EXPECT_EQ(text_of(call("plugin:event|emit_to",
                           R"({"event":"a","target":{"label":"other"},"payload":2})")),
              "ok null");
    EXPECT_EQ(text_of(call("plugin:event|emit_to", R"({"event":"b","target":{"label":"main"}})")),
              "ok null");
    EXPECT_EQ(
        view.scripts,
        (std::vector<std::string>{
            R"(window.__launcherBridge && window.__launcherBridge.runCallback(7, {"event":"a","id":1,"payload":{"n":1}});)",
            R"(window.__launcherBridge && window.__launcherBridge.runCallback(8, {"event":"b","id":2,"payload":null});)"}));

    // After a's listener is removed, delivering "a" adds nothing and "b" adds one script.
    // forget_listeners then drops every listener, so the last delivery adds nothing, for a total
    // of one script.
    view.scripts.clear();
    EXPECT_EQ(text_of(call("plugin:event|unlisten", R"({"event":"a","eventId":1})")), "ok null");
    deliver_event(*shell, "a", "1");
    deliver_event(*shell, "b", "1");
    forget_listeners(*shell);
    deliver_event(*shell, "b", "1");
    EXPECT_EQ(view.scripts.size(), 1u);

    // The handler must be a non-negative number: both the string "7" and -1 are refused. A missing
    // event is named in the answer.
    const std::pair<const char*, const char*> refused[] = {
        {R"({"handler":7})", "error invalid args `event`: expected a string"},
        {R"({"event":"a","handler":"7"})", "error invalid args `handler`: expected a callback id"},
        {R"({"event":"a","handler":-1})", "error invalid args `handler`: expected a callback id"},
    };
    for (const auto& [args, answer] : refused)
        EXPECT_EQ(text_of(call("plugin:event|listen", args)), answer) << args;
    EXPECT_EQ(text_of(call("plugin:event|unlisten", R"({"event":"a"})")),
              "error invalid args `eventId`: expected an event id");
}

// get_store answers null until the path is loaded. Loading gives resource id 1, and loading the
// same path again gives the same id. Each set rewrites the file under the app data folder at the
// store's relative path.
TEST_F(CoreShell, StoresKeepTheirFileInStepAndUndoAChangeThatCannotBeWritten) {
    TempHome home;
    const auto folder = *app_data_folder(shell->context.identifier);
    EXPECT_EQ(text_of(call("plugin:store|get_store", R"({"path":"sub/auth.dat"})")), "ok null");
    ASSERT_EQ(text_of(call("plugin:store|load", R"({"path":"sub/auth.dat"})")), "ok 1");
    EXPECT_EQ(text_of(call("plugin:store|load", R"({"path":"sub/auth.dat"})")), "ok 1");
    EXPECT_EQ(text_of(call("plugin:store|get_store", R"({"path":"sub/auth.dat"})")), "ok 1");
    EXPECT_EQ(text_of(call("plugin:store|set", R"({"rid":1,"key":"token","value":{"a":[1]}})")),
              "ok null");
    // The file holds the whole store as JSON indented by two spaces, written as soon as set
    // answers.
    EXPECT_EQ(*platform::read_file(folder / "sub" / "auth.dat"),
              "{\n  \"token\": {\n    \"a\": [\n      1\n    ]\n  }\n}");
    // get answers a pair of the value and whether the key was found. The other queries read the
    // same single entry.
    const std::pair<const char*, const char*> answers[] = {
        {"get", R"(ok [{"a":[1]},true])"},
        {"has", "ok true"},
        {"keys", R"(ok ["token"])"},
        {"length", "ok 1"},
        {"entries", R"(ok [["token",{"a":[1]}]])"},
    };
    for (const auto& [command, answer] : answers)
        EXPECT_EQ(
            text_of(call(std::string("plugin:store|") + command, R"({"rid":1,"key":"token"})")),
            answer)
            << command;
    EXPECT_EQ(text_of(call("plugin:store|get", R"({"rid":1,"key":"none"})")), "ok [null,false]");

    // The folder becomes a file: the change cannot be written and is not kept.
    std::filesystem::remove_all(folder / "sub");
    // Putting a plain file where the "sub" folder was makes the next write of the store fail.
    ASSERT_TRUE(platform::write_file(folder / "sub", "in the way"));
    auto refused = call("plugin:store|set", R"({"rid":1,"key":"token","value":2})");
    // The call has answered, and its answer is an error.
    ASSERT_TRUE(refused && !*refused);
    // The value in memory stays the one last written, so the failed change is undone.
    EXPECT_EQ(text_of(call("plugin:store|get", R"({"rid":1,"key":"token"})")),
              R"(ok [{"a":[1]},true])");

    const std::pair<const char*, const char*> failures[] = {
        {R"({"rid":9,"key":"token"})", "error store resource 9 not found"},
        {R"({"key":"token"})", "error invalid args `rid`: expected a store resource id"},
        {R"({"rid":1})", "error invalid args `key`: expected a string"},
    };
    for (const auto& [args, answer] : failures)
        EXPECT_EQ(text_of(call("plugin:store|get", args)), answer) << args;
    EXPECT_EQ(text_of(call("plugin:store|load", "{}")),
              "error invalid args `path`: expected a string");
    // A path that climbs out of the store folder with ".." is refused.
    EXPECT_EQ(text_of(call("plugin:store|load", R"({"path":"../x"})")),
              "error the store path ../x is not allowed");
}

// Clearing the recorded actions before each case means the expected list is what that one call
// asked of the window. Queries such as title or inner_size ask for nothing. A label other than
// "main" is not found, and dragging needs the primary button to be pressed.
TEST_F(CoreShell, WindowCallsAnswerFromTheWindowAndDriveIt) {
    const struct {
        std::string key, args, answer;
        std::vector<WindowAction> actions;
    } cases[] = {
        {"minimize", "{}", "ok null", {WindowAction::minimize}},
        {"toggle_maximize", "{}", "ok null", {WindowAction::toggle_maximize}},
        {"internal_toggle_maximize",
         R"({"label":"main"})",
         "ok null",
         {WindowAction::toggle_maximize}},
        {"close", "{}", "ok null", {WindowAction::close}},
        {"close", R"({"label":"other"})", "error window other not found", {}},
        {"is_maximized", "{}", "ok false", {}},
        {"title", "{}", "ok \"Veltrane\"", {}},
        {"scale_factor", "{}", "ok 2", {}},
        {"inner_size", "{}", R"(ok {"width":2560,"height":1600})", {}},
        {"outer_position", "{}", R"(ok {"x":20,"y":40})", {}},
        {"start_dragging",
         "{}",
         "error cannot start dragging: the primary button is not pressed",
         {}},
    };
    for (const auto& c : cases) {
        view.actions.clear();
        EXPECT_EQ(text_of(call("plugin:window|" + c.key, c.args)), c.answer) << c.key << c.args;
        EXPECT_EQ(view.actions, c.actions) << c.key;
    }

    // With the button reported as pressed, dragging starts exactly once.
    view.pressed = true;
    EXPECT_EQ(text_of(call("plugin:window|start_dragging")), "ok null");
    EXPECT_EQ(view.drags, 1);

    // Once the context marks the window as not maximizable, toggle_maximize still answers ok but
    // asks the view for nothing.
    shell->context.windows.front().maximizable = false;
    view.actions.clear();
    EXPECT_EQ(text_of(call("plugin:window|toggle_maximize")), "ok null");
    EXPECT_TRUE(view.actions.empty());

    // With the view's window gone, every window call gives the same error, whether it acts or
    // queries.
    view.window.reset();
    for (const char* key : {"minimize", "close", "title"})
        EXPECT_EQ(text_of(call(std::string("plugin:window|") + key)), "error the window is gone")
            << key;
}

// Each dialog call waits until the view reports the chooser's result. For open, "directory"
// selects the folder mode, the title defaults to "Open", and an existing defaultPath becomes the
// start folder.
TEST_F(CoreShell, ChoosersAreAskedForWhatThePageGaveAndAnswerItsPaths) {
    TempHome home;
    const std::string folder = home.root().string();
    const Json open_options = {
        {"options", {{"directory", true}, {"multiple", true}, {"defaultPath", folder}}}};
    auto open = start("plugin:dialog|open", open_options.dump());
    ASSERT_EQ(view.choosers.size(), 1u);
    EXPECT_EQ(view.choosers[0].mode, FileChooserRequest::Mode::open_folder);
    EXPECT_EQ(view.choosers[0].title, "Open");
    EXPECT_TRUE(view.choosers[0].multiple);
    EXPECT_EQ(view.choosers[0].start_folder, folder);
    // No answer exists yet; it comes only when chooser_done runs.
    EXPECT_FALSE(*open);
    view.chooser_done(std::vector<std::string>{"/a", "/b"});
    EXPECT_EQ(text_of(*open), R"(ok ["/a","/b"])");

    const Json save_options = {{"options",
                                {{"title", "Keep"},
                                 {"multiple", true},
                                 {"defaultPath", (home.root() / "none" / "game.cfg").string()}}}};
    auto save = start("plugin:dialog|save", save_options.dump());
    ASSERT_EQ(view.choosers.size(), 2u);
    EXPECT_EQ(view.choosers[1].mode, FileChooserRequest::Mode::save);
    EXPECT_EQ(view.choosers[1].title, "Keep");
    // save ignores "multiple" and answers one path as a string.
    EXPECT_FALSE(view.choosers[1].multiple);
    EXPECT_EQ(view.choosers[1].save_name, "game.cfg");
    // The defaultPath names a file in a folder that was never created under the home. Its name is
    // kept for saving, but no start folder is given.
    EXPECT_FALSE(view.choosers[1].start_folder);
    view.chooser_done(std::vector<std::string>{"/x/game.cfg"});
    EXPECT_EQ(text_of(*save), R"(ok "/x/game.cfg")");

    auto cancelled = start("plugin:dialog|open", "{}");
    EXPECT_EQ(view.choosers[2].mode, FileChooserRequest::Mode::open);
    // A cancelled chooser answers null.
    view.chooser_done(std::nullopt);
    EXPECT_EQ(text_of(*cancelled), "ok null");
}

// message, ask and confirm ask for acknowledge, yes/no and ok/cancel buttons. Their default labels
// are OK and No, overridden by yesLabel or cancelLabel. The title defaults to "Veltrane". message
// always answers null, while ask and confirm answer whether the accept button was pressed.
TEST_F(CoreShell, MessagesCarryTheirButtonsAndAnswerThePressedOne) {
    using Buttons = MessageRequest::Buttons;
    const struct {
        std::string key, args;
        Buttons buttons;
        std::string accept, decline;
        bool accepted;
        std::string answer;
    } cases[] = {
        {"message", R"({"message":"m"})", Buttons::acknowledge, "OK", "", true, "ok null"},
        {"ask", R"({"message":"m","yesLabel":"Go"})", Buttons::yes_no, "Go", "No", true, "ok true"},
        {"confirm", R"({"message":"m","cancelLabel":"Stay"})", Buttons::ok_cancel, "OK", "Stay",
         false, "ok false"},
    };
    for (const auto& c : cases) {
        auto answer = start("plugin:dialog|" + c.key, c.args);
        ASSERT_FALSE(view.messages.empty()) << c.key;
        const auto& asked = view.messages.back();
        EXPECT_EQ(asked.buttons, c.buttons) << c.key;
        EXPECT_EQ(asked.accept_label, c.accept) << c.key;
        EXPECT_EQ(asked.decline_label, c.decline) << c.key;
        EXPECT_EQ(asked.title, "Veltrane") << c.key;
        EXPECT_EQ(asked.message, "m") << c.key;
        view.message_done(c.accepted);
        EXPECT_EQ(text_of(*answer), c.answer) << c.key;
    }
    // kind and title given by the page are passed on as they are.
    start("plugin:dialog|message", R"({"message":"m","kind":"error","title":"T"})");
    EXPECT_EQ(view.messages.back().kind, MessageRequest::Kind::error);
    EXPECT_EQ(view.messages.back().title, "T");

    EXPECT_EQ(text_of(call("plugin:dialog|ask", R"({"message":3})")),
              "error invalid args `message`: expected a string");
    // Without a window, every dialog call answers the same error.
    view.window.reset();
    EXPECT_EQ(text_of(call("plugin:dialog|open")), "error the window is gone");
    EXPECT_EQ(text_of(call("plugin:dialog|message", R"({"message":"m"})")),
              "error the window is gone");
}

// https passes the address check and file: is refused without asking the view. mailto passes, and
// the view's failure text is added to the answer. With link_opener_open false, even https is
// refused. Only the two addresses that passed the check reached the view.
TEST_F(CoreShell, LinksOpenOnlyAfterTheAddressCheck) {
    EXPECT_EQ(text_of(call("plugin:shell|open", R"({"path":"https://example.com/x"})")), "ok null");
    EXPECT_EQ(text_of(call("plugin:shell|open", R"({"path":"file:///etc/passwd"})")),
              "error Not allowed to open file:///etc/passwd");
    view.open_result = std::unexpected(std::string("no handler"));
    EXPECT_EQ(text_of(call("plugin:shell|open", R"({"path":"mailto:a@b.c"})")),
              "error Failed to open mailto:a@b.c: no handler");
    shell->context.link_opener_open = false;
    EXPECT_EQ(text_of(call("plugin:shell|open", R"({"path":"https://example.com/x"})")),
              "error Not allowed to open https://example.com/x");
    EXPECT_EQ(view.opened, (std::vector<std::string>{"https://example.com/x", "mailto:a@b.c"}));
}

// Each token call waits for the secret store's answer. load gives the secret or null, and a
// failure is prefixed with "the token store is unavailable:". The view records each operation,
// with the token only for save.
TEST_F(CoreShell, TheTokenStoreAnswersFromTheSecretStore) {
    auto load = start("plugin:token-store|load", "{}");
    view.secret_done(std::optional<std::string>("abc"));
    EXPECT_EQ(text_of(*load), R"(ok "abc")");
    auto missing = start("plugin:token-store|load", "{}");
    view.secret_done(std::nullopt);
    EXPECT_EQ(text_of(*missing), "ok null");
    auto save = start("plugin:token-store|save", R"({"token":"t1"})");
    view.secret_done(std::unexpected(std::string("the secret service did not answer")));
    EXPECT_EQ(text_of(*save),
              "error the token store is unavailable: the secret service did not answer");
    auto clear = start("plugin:token-store|clear", "{}");
    view.secret_done(std::nullopt);
    EXPECT_EQ(text_of(*clear), "ok null");
    EXPECT_EQ(view.secrets,
              (std::vector<std::pair<SecretOperation, std::string>>{{SecretOperation::load, ""},
                                                                    {SecretOperation::load, ""},
                                                                    {SecretOperation::save, "t1"},
                                                                    {SecretOperation::clear, ""}}));
    // save needs a token string.
    EXPECT_EQ(text_of(call("plugin:token-store|save", "{}")),
              "error invalid args `token`: expected a string");
}

} // namespace
} // namespace veltrane::test

// The shell's services as the page uses them: the store file, the token store, the link opener,
// the dialogs, the move drag and closing the window.
#include "platform/files.hpp"
#include "shell/services.hpp"
#include "shell_harness.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <fstream>
#include <thread>

namespace veltrane::test {
namespace {

// ShellServices shares one harness across its tests. The test browser is installed before the
// shell is built, so the desktop's default handlers already exist when the page opens links.
class ShellServices : public ::testing::Test {
  protected:
    static ShellHarness* h;
    static void SetUpTestSuite() {
        install_test_browser();
        h = new ShellHarness;
    }
    static void TearDownTestSuite() {
        delete h;
        h = nullptr;
    }

    // The file the test browser appends each opened address to.
    static std::filesystem::path opened_log() { return test_home() / "opened.txt"; }

    // The desktop's default handler for web addresses and mail: a program that writes down what
    // it was asked to open.
    static void install_test_browser() {
        // The desktop entry's Exec runs sh -c with %u passed as $1, appending the address and a
        // newline to the log. mimeapps.list makes this entry the default for http, https and
        // mailto.
        auto apps = test_home() / ".local/share/applications";
        std::filesystem::create_directories(apps);
        std::ofstream(apps / "veltrane-test-browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Test browser\n"
            << "Exec=/bin/sh -c 'echo \"$1\" >> " << opened_log().string()
            << "' sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;"
               "x-scheme-handler/mailto;\n";
        std::filesystem::create_directories(test_home() / ".config");
        std::ofstream(test_home() / ".config/mimeapps.list")
            << "[Default Applications]\n"
            << "x-scheme-handler/http=veltrane-test-browser.desktop\n"
            << "x-scheme-handler/https=veltrane-test-browser.desktop\n"
            << "x-scheme-handler/mailto=veltrane-test-browser.desktop\n";
    }

    // Gives an empty string while nothing has been opened and the log does not exist.
    static std::string opened() { return platform::read_file(opened_log()).value_or(""); }

    // The first message dialog on screen, once it is there.
    static GtkDialog* wait_for_dialog() {
        // pump_until runs the main loop so a dialog can appear. Each pass scans every toplevel for
        // a visible message dialog and keeps the last match in the list. If none appears before
        // pump_until gives up, the result is null.
        GtkDialog* found = nullptr;
        pump_until([&] {
            GList* all = gtk_window_list_toplevels();
            for (GList* w = all; w; w = w->next)
                if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
                    found = GTK_DIALOG(w->data);
            g_list_free(all);
            return found != nullptr;
        });
        return found;
    }

    static std::string dialog_text(GtkDialog* dialog) {
        // The "text" property comes back as a newly allocated copy, so it is freed here. A null
        // text becomes an empty string.
        gchar* text = nullptr;
        g_object_get(dialog, "text", &text, nullptr);
        std::string out = text ? text : "";
        g_free(text);
        return out;
    }

    // Starts a script without waiting for it (a page dialog holds the page's script until it is
    // answered); the result lands in window.pending.
    static void start(const std::string& expression) {
        // pending is reset first so an answer from an earlier call is never read. The async
        // wrapper makes run_page_script return at once, and both success and failure are stored as
        // an object.
        shell::run_page_script(h->shell(),
                               "window.pending = undefined; (async () => { "
                               "try { window.pending = { ok: await (" +
                                   expression +
                                   ") }; } catch (e) { window.pending = { error: String(e) }; } "
                                   "})();");
    }
    static Json pending() {
        Json out;
        pump_until([&] {
            out = h->run("return window.pending ?? null;").value_or(Json());
            return !out.is_null();
        });
        return out;
    }
};
ShellHarness* ShellServices::h = nullptr;

TEST_F(ShellServices, StoreFileFollowsSetAndDelete) {
    // The load answers with a resource id (rid) that the later store calls name.
    auto rid = h->invoke("plugin:store|load", {{"path", "auth.dat"}, {"options", Json::object()}});
    ASSERT_TRUE(rid.ok) << rid.error.value_or("");
    const auto file = app_data() / "auth.dat";
    auto content = [&] {
        return Json::parse(platform::read_file(file).value_or("null"), nullptr, false);
    };

    auto set = h->invoke("plugin:store|set",
                         {{"rid", *rid.ok}, {"key", "refresh_token"}, {"value", "rt-123"}});
    ASSERT_TRUE(set.ok) << set.error.value_or("");
    // After each set, the file on disk holds exactly the store's keys, so the file follows every
    // change at once.
    EXPECT_EQ(content(), (Json{{"refresh_token", "rt-123"}}));
    // get answers a pair of value and presence: ["rt-123", true] while the key is set, [null,
    // false] after it is deleted.
    EXPECT_EQ(*h->invoke("plugin:store|get", {{"rid", *rid.ok}, {"key", "refresh_token"}}).ok,
              (Json{"rt-123", true}));

    auto del = h->invoke("plugin:store|delete", {{"rid", *rid.ok}, {"key", "refresh_token"}});
    ASSERT_TRUE(del.ok);
    // delete answers whether the key existed: true the first time, false the second.
    EXPECT_EQ(*del.ok, true);
    EXPECT_EQ(content(), Json::object());
    EXPECT_EQ(*h->invoke("plugin:store|get", {{"rid", *rid.ok}, {"key", "refresh_token"}}).ok,
              (Json{nullptr, false}));
    EXPECT_EQ(*h->invoke("plugin:store|delete", {{"rid", *rid.ok}, {"key", "refresh_token"}}).ok,
              false);
    // The same file opens as the same resource.
    EXPECT_EQ(*h->invoke("plugin:store|load", {{"path", "auth.dat"}}).ok, *rid.ok);
}

TEST_F(ShellServices, StoreRefusesPathsOutsideTheDataFolderAndBadFiles) {
    // A parent escape, an absolute path and an empty path are each refused with an error that
    // mentions "store path".
    for (const char* path : {"../escape.dat", "/tmp/escape.dat", ""}) {
        auto a = h->invoke("plugin:store|load", {{"path", path}});
        ASSERT_TRUE(a.error) << path;
        EXPECT_NE(a.error->find("store path"), std::string::npos) << *a.error;
    }
    ASSERT_TRUE(platform::create_directories(app_data()));
    // A file that is not a JSON object makes the load fail and is left byte for byte as it was.
    ASSERT_TRUE(platform::write_file(app_data() / "broken.dat", "[not an object"));
    auto a = h->invoke("plugin:store|load", {{"path", "broken.dat"}});
    ASSERT_TRUE(a.error);
    EXPECT_EQ(*platform::read_file(app_data() / "broken.dat"), "[not an object");
    // A rid that was never handed out is an error, not an empty answer.
    auto unknown = h->invoke("plugin:store|get", {{"rid", 9999}, {"key", "x"}});
    ASSERT_TRUE(unknown.error);
}

TEST_F(ShellServices, TokenStoreKeepsOneEntryInTheSecretService) {
    auto save = h->invoke("plugin:token-store|save", {{"token", "rt-secret-1"}});
    ASSERT_TRUE(save.ok) << save.error.value_or("");
    auto load = h->invoke("plugin:token-store|load");
    ASSERT_TRUE(load.ok) << load.error.value_or("");
    EXPECT_EQ(*load.ok, "rt-secret-1");

    // The entry is the one the contract names, as any other program sees it.
    static const SecretSchema schema = {
        "com.veltrane.launcher.Token",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    gchar* direct =
        secret_password_lookup_sync(&schema, nullptr, nullptr, "name", "refresh_token", nullptr);
    ASSERT_NE(direct, nullptr);
    EXPECT_STREQ(direct, "rt-secret-1");
    secret_password_free(direct);

    // A second save replaces the first, so load returns the newest token.
    ASSERT_TRUE(h->invoke("plugin:token-store|save", {{"token", "rt-secret-2"}}).ok);
    EXPECT_EQ(*h->invoke("plugin:token-store|load").ok, "rt-secret-2");
    // After clear, load succeeds with null instead of failing.
    ASSERT_TRUE(h->invoke("plugin:token-store|clear").ok);
    auto cleared = h->invoke("plugin:token-store|load");
    ASSERT_TRUE(cleared.ok) << cleared.error.value_or("");
    EXPECT_TRUE(cleared.ok->is_null());

    // A token that is not a string is refused.
    auto bad = h->invoke("plugin:token-store|save", {{"token", 5}});
    ASSERT_TRUE(bad.error);
}

TEST_F(ShellServices, BlankTargetLinksOpenInTheSystemBrowser) {
    std::filesystem::remove(opened_log());
    // Only the fixture's #site link reaches the browser. The ftp link with target _blank and the
    // plain link are not opened (the plain link is never clicked), and the page's own location
    // stays the same.
    auto r = h->run(R"JS(
        const before = location.href;
        document.getElementById('site').click();
        const ftp = document.createElement('a');
        ftp.href = 'ftp://files.example/x'; ftp.target = '_blank';
        document.body.appendChild(ftp);
        ftp.click();
        const plain = document.createElement('a');
        plain.href = 'https://www.veltrane-storage.net/plain';
        document.body.appendChild(plain);
        await new Promise((r) => setTimeout(r, 300));
        return { before, after: location.href };
    )JS");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["before"], (*r)["after"]);
    ASSERT_TRUE(pump_until([&] { return !opened().empty(); }));
    // The extra 300 ms would catch a late second open, so the log must hold exactly the one
    // address.
    pump_for(300ms);
    EXPECT_EQ(opened(), "https://www.veltrane-storage.net/\n");
}

TEST_F(ShellServices, LinkOpenerChecksTheAddress) {
    // An https address without a host is refused with this exact text, and a file: address is
    // refused too.
    auto refused = h->invoke("plugin:shell|open", {{"path", "https://"}});
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(*refused.error, "Not allowed to open https://");
    EXPECT_TRUE(h->invoke("plugin:shell|open", {{"path", "file:///etc/passwd"}}).error);
    std::filesystem::remove(opened_log());
    auto mail = h->invoke("plugin:shell|open", {{"path", "mailto:pilot@veltrane-storage.net"}});
    ASSERT_TRUE(mail.ok) << mail.error.value_or("");
    ASSERT_TRUE(pump_until([&] { return !opened().empty(); }));
    EXPECT_EQ(opened(), "mailto:pilot@veltrane-storage.net\n");
}

TEST_F(ShellServices, MessageDialogsAnswerThePage) {
    // start does not wait, because the dialog holds the page's script until it is answered.
    // Answers: OK on confirm gives true, NO on ask gives false, and message gives null.
    start("window.__launcherBridge.invoke('plugin:dialog|confirm', "
          "{ message: 'Uninstall everything?', title: 'Veltrane' })");
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog), "Uninstall everything?");
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    EXPECT_EQ(pending(), (Json{{"ok", true}}));

    start("window.__launcherBridge.invoke('plugin:dialog|ask', { message: 'Sure?' })");
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_dialog_response(dialog, GTK_RESPONSE_NO);
    EXPECT_EQ(pending(), (Json{{"ok", false}}));

    start("window.__launcherBridge.invoke('plugin:dialog|message', { message: 'Done', kind: "
          "'error' })");
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    EXPECT_EQ(pending(), (Json{{"ok", nullptr}}));
}

// A dialog text longer than the limit is refused before any dialog opens (laying out a
// megabyte once held the window for 12 s); a text at the limit is shown.
TEST_F(ShellServices, DialogTextsBeyondTheLimitAreRefused) {
    // 'word ' repeated 3276 times is 16380 bytes; with 'last' that makes 16384 bytes, exactly the
    // limit, and the dialog shows all of it.
    start("window.__launcherBridge.invoke('plugin:dialog|message', "
          "{ message: 'word '.repeat(3276) + 'last' })");
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog).size(), 16384u);
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    EXPECT_EQ(pending(), (Json{{"ok", nullptr}}));

    // One byte over the limit is refused. So is a yesLabel of 1 << 20 = 1048576 bytes, which shows
    // that labels are checked against the same limit.
    auto message = h->invoke("plugin:dialog|message", {{"message", std::string(16385, 'x')}});
    ASSERT_TRUE(message.error);
    EXPECT_EQ(*message.error, "invalid args `message`: longer than 16384 bytes");
    auto label = h->invoke("plugin:dialog|ask",
                           {{"message", "Sure?"}, {"yesLabel", std::string(1 << 20, 'y')}});
    ASSERT_TRUE(label.error);
    EXPECT_EQ(*label.error, "invalid args `yesLabel`: longer than 16384 bytes");
}

TEST_F(ShellServices, AlertAndConfirmAreNativeAndStaySynchronous) {
    // confirm() returns synchronously in the page, and Promise.resolve only wraps its result for
    // start's await. Cancel gives false. alert returns nothing, so the 'closed' string shows that
    // the call returned only after its dialog was answered.
    start("Promise.resolve(confirm('Leave the fleet?'))");
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog), "Leave the fleet?");
    gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
    EXPECT_EQ(pending(), (Json{{"ok", false}}));

    start("Promise.resolve(alert('Docked')).then(() => 'closed')");
    dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog_text(dialog), "Docked");
    gtk_dialog_response(dialog, GTK_RESPONSE_OK);
    EXPECT_EQ(pending(), (Json{{"ok", "closed"}}));
}

TEST_F(ShellServices, MoveDragNeedsThePrimaryButtonStillDown) {
    // With no button pressed, start_dragging fails with a "not pressed" error.
    auto up = h->invoke("plugin:window|start_dragging", {{"label", "main"}});
    ASSERT_TRUE(up.error);
    EXPECT_NE(up.error->find("not pressed"), std::string::npos);

    GtkWidget* view = GTK_WIDGET(h->view());
    // send builds a button event on the view's GdkWindow and delivers it straight to the widget.
    // The window gets an extra reference because gdk_event_free releases the one the event holds.
    // The pointer of the default seat is set as the device.
    auto send = [&](GdkEventType type) {
        GdkEvent* e = gdk_event_new(type);
        e->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(view)));
        e->button.button = GDK_BUTTON_PRIMARY;
        // Outside the page's drag regions: a press on the title bar makes the page call
        // start_dragging itself, and that call would take the press before this test's call.
        e->button.x = 600;
        e->button.y = 400;
        e->button.x_root = e->button.y_root = 400;
        e->button.time = GDK_CURRENT_TIME;
        gdk_event_set_device(
            e, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_widget_event(view, e);
        gdk_event_free(e);
    };
    send(GDK_BUTTON_PRESS);
    // While the press is held, start_dragging succeeds. After the release it fails again, and a
    // label with no window ("other") is refused.
    auto down = h->invoke("plugin:window|start_dragging", {{"label", "main"}});
    EXPECT_TRUE(down.ok) << down.error.value_or("");
    send(GDK_BUTTON_RELEASE);
    EXPECT_TRUE(h->invoke("plugin:window|start_dragging", {{"label", "main"}}).error);
    EXPECT_TRUE(h->invoke("plugin:window|minimize", {{"label", "other"}}).error);
}

TEST_F(ShellServices, CloseRunsTheCloseHookAndEndsTheLoop) {
    // This test uses its own harness, because closing ends that shell's loop and would take down
    // the suite's shared one. The window events come from the listener that launcher_builder
    // installs: a close_requested for "main", and a destroyed event last.
    ShellHarness own;
    auto a = own.invoke("plugin:window|close", {{"label", "main"}});
    ASSERT_TRUE(pump_until([&] { return own.shell().finished; }));
    EXPECT_EQ(own.shell().exit_code, 0);
    const auto& events = own.record().window_events;
    auto close = std::find_if(events.begin(), events.end(), [](const auto& e) {
        return e.second == shell::WindowEventKind::close_requested;
    });
    ASSERT_NE(close, events.end());
    EXPECT_EQ(close->first, "main");
    EXPECT_EQ(events.back().second, shell::WindowEventKind::destroyed);
}

TEST_F(ShellServices, ExitFromAWorkerEndsTheLoopWithItsCode) {
    // exit(7) is called from another thread. join waits only for that call; the main loop then has
    // to be pumped before the shell reports that it has finished with 7 and has no window.
    // app_data_dir still answers after the end.
    ShellHarness own;
    auto app = own.shell().app;
    std::thread([app] { app->exit(7); }).join();
    ASSERT_TRUE(pump_until([&] { return own.shell().finished; }));
    EXPECT_EQ(own.shell().exit_code, 7);
    EXPECT_EQ(own.shell().window, nullptr);
    EXPECT_EQ(app->app_data_dir(), app_data());
}

} // namespace
} // namespace veltrane::test

// The window `main`: size, minimum size, position, frame, icon, and the setup hook's order.
#include "shell_harness.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace veltrane::test {
namespace {

TEST(ShellWindow, OpensCentredAt1280By800WithTheHooksRun) {
    ShellHarness h;
    int w = 0, ht = 0, x = 0, y = 0;
    ASSERT_TRUE(pump_until([&] {
        gtk_window_get_size(h.window(), &w, &ht);
        return w == 1280 && ht == 800;
    }));
    // The test display is 1920 x 1080.
    ASSERT_TRUE(pump_until([&] {
        gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(h.view())), &x, &y);
        return x == (1920 - 1280) / 2 && y == (1080 - 800) / 2;
    })) << x
        << "," << y;
    EXPECT_EQ(gtk_window_get_title(h.window()), std::string("Veltrane"));
    EXPECT_TRUE(gtk_window_get_resizable(h.window()));
    EXPECT_NE(gtk_window_get_icon(h.window()), nullptr);
    // No system frame: the window draws no title bar of its own.
    GtkWidget* titlebar = gtk_window_get_titlebar(h.window());
    EXPECT_TRUE(titlebar == nullptr || !gtk_widget_get_visible(titlebar));
    // The setup hook ran once, after the window existed.
    EXPECT_EQ(h.record().setup_calls, 1);
}

TEST(ShellWindow, CannotBeMadeSmallerThan960By640) {
    ShellHarness h;
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(h.window())); }));
    gtk_window_resize(h.window(), 500, 400);
    pump_for(300ms);
    int w = 0, ht = 0;
    gtk_window_get_size(h.window(), &w, &ht);
    EXPECT_GE(w, 960);
    EXPECT_GE(ht, 640);
    // There is no upper limit.
    gtk_window_resize(h.window(), 1900, 1070);
    ASSERT_TRUE(pump_until([&] {
        gtk_window_get_size(h.window(), &w, &ht);
        return w == 1900 && ht == 1070;
    })) << w
        << "x" << ht;
}

TEST(ShellWindow, PageBackgroundIsTransparent) {
    ShellHarness h;
    GdkRGBA color{1, 1, 1, 1};
    webkit_web_view_get_background_color(h.view(), &color);
    EXPECT_EQ(color.alpha, 0.0);
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(h.window()));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) {
        EXPECT_EQ(gtk_widget_get_visual(GTK_WIDGET(h.window())), rgba);
    }
}

// The processes of this test process named `name` (the web view's helpers are its children).
std::vector<pid_t> own_children_named(const std::string& name) {
    std::vector<pid_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid() && line.substr(open + 1, close - open - 1) == name)
            out.push_back(pid);
    }
    return out;
}

// The window shows the launcher's own page only: the page cannot take it anywhere else, not even
// to an empty page, and its bridge stays.
TEST(ShellWindow, RefusesEveryNavigationAwayFromTheOwnPage) {
    ShellHarness h;
    for (std::string target : {"about:blank", "https://www.veltrane-storage.net/",
                               "data:text/html,<p>elsewhere</p>", "file:///etc/hostname"}) {
        SCOPED_TRACE(target);
        auto r = h.run("location.href = " + Json(target).dump() +
                       "; await new Promise((r) => setTimeout(r, 300)); return location.href;");
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(*r, "kess://localhost/");
        EXPECT_STREQ(webkit_web_view_get_uri(h.view()), "kess://localhost/");
    }
    EXPECT_EQ(*h.invoke("plugin:app|version").ok, "1.2.3");
}

// Kills the page's web process (a crash, as far as the shell can tell).
void crash_page() {
    auto pages = own_children_named("WebKitWebProces");
    ASSERT_FALSE(pages.empty());
    for (pid_t p : pages)
        kill(p, SIGKILL);
}

// The fixture page counts its starts; a reloaded page has counted once more.
bool page_started_again(ShellHarness& h, int before) {
    return pump_until(
        [&] {
            auto again = h.run("return window.fixture ? await window.fixture.started : 0;", 2s);
            return again && again->is_number() && again->get<int>() > before;
        },
        30s);
}

WebKitHardwareAccelerationPolicy acceleration(ShellHarness& h) {
    return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(h.view()));
}

TEST(ShellWindow, APageWhoseProcessCrashedIsShownAgainWithoutAcceleration) {
    ShellHarness h;
    auto before = h.run("return window.fixture.started;");
    ASSERT_TRUE(before) << before.error();
    crash_page();
    ASSERT_TRUE(page_started_again(h, before->get<int>()));
    // (The test display draws without acceleration from the start:
    // WEBKIT_DISABLE_COMPOSITING_MODE.)
    EXPECT_EQ(acceleration(h), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

GtkMessageDialog* shown_message_dialog() {
    GtkMessageDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = GTK_MESSAGE_DIALOG(w->data);
    g_list_free(windows);
    return found;
}

// The buttons inside a dialog, in order.
void collect_buttons(GtkWidget* widget, gpointer data) {
    auto& out = *static_cast<std::vector<GtkButton*>*>(data);
    if (GTK_IS_BUTTON(widget))
        out.push_back(GTK_BUTTON(widget));
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), collect_buttons, data);
}

std::vector<GtkButton*> buttons_of(GtkMessageDialog* dialog) {
    std::vector<GtkButton*> out;
    gtk_container_forall(GTK_CONTAINER(dialog), collect_buttons, &out);
    return out;
}

// The colour the display shows a quarter into the window (clear of a centred dialog), 0xRRGGBB.
std::uint32_t shown_colour_off_centre(GtkWidget* window) {
    GdkWindow* w = gtk_widget_get_window(window);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(w, gdk_window_get_width(w) / 4,
                                                 gdk_window_get_height(w) / 4, 1, 1);
    if (!shot)
        return 0xffffffffu;
    const guchar* p = gdk_pixbuf_read_pixels(shot);
    std::uint32_t rgb = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    g_object_unref(shot);
    return rgb;
}

// After the last reload the window is not left dead: a native message offers a restart or quitting.
TEST(ShellWindow, APageThatKeepsCrashingEndsInARestartOrQuitChoice) {
    ShellHarness h;
    for (int i = 0; i < shell::max_page_reloads; ++i) {
        SCOPED_TRACE(i);
        auto before = h.run("return window.fixture.started;");
        ASSERT_TRUE(before) << before.error();
        crash_page();
        ASSERT_TRUE(page_started_again(h, before->get<int>()));
        EXPECT_EQ(shown_message_dialog(), nullptr);
    }
    crash_page();
    GtkMessageDialog* dialog = nullptr;
    ASSERT_TRUE(pump_until([&] { return (dialog = shown_message_dialog()) != nullptr; }, 30s));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), h.window());
    auto buttons = buttons_of(dialog);
    std::vector<std::string> labels;
    labels.reserve(buttons.size());
    for (GtkButton* b : buttons)
        labels.emplace_back(gtk_button_get_label(b));
    ASSERT_EQ(labels, (std::vector<std::string>{"Quit", "Restart"}));
    // Behind the message the window keeps the page's background, not an empty frame.
    std::uint32_t shown = 0;
    EXPECT_TRUE(pump_until(
        [&] { return (shown = shown_colour_off_centre(GTK_WIDGET(h.window()))) == 0x05070cu; }, 5s))
        << std::hex << shown;

    // Quitting ends the loop like closing the window.
    gtk_button_clicked(buttons[0]);
    ASSERT_TRUE(pump_until([&] { return h.shell().finished; }));
    EXPECT_EQ(h.shell().exit_code, 0);
    EXPECT_EQ(shown_message_dialog(), nullptr);
}

} // namespace
} // namespace veltrane::test

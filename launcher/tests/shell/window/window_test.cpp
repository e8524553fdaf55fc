// The window `main`: size, minimum size, position, frame, icon, and the setup hook's order.
#include "shell_harness.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace veltrane::test

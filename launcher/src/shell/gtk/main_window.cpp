// The main window as the context describes it: size, minimum, position, no system frame but a
// shadow, transparency, the icon, and the window events for the launcher's listeners.
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {
namespace {

// Calls each registered listener synchronously with the main window's label and the event kind, in
// the container's order.
void notify(GtkShell& shell, WindowEventKind kind) {
    const auto& label = shell.main_window().label;
    for (const auto& listener : shell.builder.window_event_listeners)
        listener(label, WindowEvent{kind});
}

// Returning FALSE lets GTK go on to destroy the window, which then runs on_destroy.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    notify(*static_cast<GtkShell*>(data), WindowEventKind::close_requested);
    return FALSE; // the hooks never hold the close back
}

// Clears the window and web view pointers so later calls such as page_address or close_main_window
// see them as gone. Setting finished makes the crash handler ignore the web process ending
// together with the window. The loop is quit only if one exists.
void on_destroy(GtkWidget*, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    notify(shell, WindowEventKind::destroyed);
    shell.window = nullptr;
    shell.web_view = nullptr;
    // The one window is gone: the launcher ends.
    shell.finished = true;
    if (shell.loop)
        g_main_loop_quit(shell.loop);
}

// The handler does not compare with earlier geometry, so every configure event reports both
// resized and moved, even when only one of them changed.
gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    notify(shell, WindowEventKind::resized);
    notify(shell, WindowEventKind::moved);
    return FALSE;
}

// Connected to both focus-in and focus-out, so the event does not say which direction focus took.
gboolean on_focus(GtkWidget*, GdkEvent*, gpointer data) {
    notify(*static_cast<GtkShell*>(data), WindowEventKind::focus_changed);
    return FALSE;
}

void on_scale(GObject*, GParamSpec*, gpointer data) {
    notify(*static_cast<GtkShell*>(data), WindowEventKind::scale_factor_changed);
}

// Copies the RGBA data into GLib memory that the pixbuf owns and frees through its destroy
// callback, so the pixbuf does not depend on the icon's storage. Rows are packed at 4 bytes per
// pixel: a 64 by 64 icon needs 16384 bytes, and rgba must hold at least width times height times
// 4.
GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
    auto* pixels = static_cast<guchar*>(g_memdup2(icon.rgba.data(), icon.rgba.size()));
    return gdk_pixbuf_new_from_data(
        pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4,
        [](guchar* p, gpointer) { g_free(p); }, nullptr);
}

// Makes the window background transparent. For solid-csd windows (no compositor) it removes the
// padding and shadow GTK would draw around client-side decorations. Only windows with the
// launcher-window class are affected.
constexpr const char* window_css = R"CSS(
window.launcher-window, window.launcher-window.background { background-color: transparent; }
window.launcher-window decoration { border-radius: 0; }
window.launcher-window.solid-csd { padding: 0; box-shadow: none; }
window.launcher-window.solid-csd decoration { margin: 0; padding: 0; border: none; box-shadow: none; }
)CSS";

} // namespace

// Does nothing once the window is gone. It reports close_requested itself because destroying the
// widget directly skips delete-event. The destroy then runs on_destroy, which ends the loop.
void close_main_window(GtkShell& shell) {
    if (!shell.window)
        return;
    notify(shell, WindowEventKind::close_requested);
    gtk_widget_destroy(shell.window);
}

// Builds and wires the window without showing it. The width and height from the definition are
// only the default size.
GtkWidget* create_main_window(GtkShell& shell) {
    const WindowDefinition& def = shell.main_window();
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, def.title.c_str());
    gtk_window_set_default_size(window, def.width, def.height);
    gtk_window_set_resizable(window, def.resizable);
    gtk_window_set_deletable(window, def.closable);
    gtk_window_set_keep_above(window, def.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, def.skip_taskbar);
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_set_focus_on_map(window, def.focused);
    if (def.centered)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);

    // Three outcomes are possible. With decorations, the system frame is kept. Without decorations
    // but with a shadow, client-side decoration uses an empty title bar. Without both, the window
    // is undecorated.
    if (!def.decorations) {
        if (def.shadow) {
            // Client-side decoration with an empty title bar: no system frame, but the desktop's
            // shadow and resize edges around the page.
            GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            // Keeps the empty box hidden even when gtk_widget_show_all runs on the window, so no
            // bar takes up space above the page.
            gtk_widget_set_no_show_all(titlebar, TRUE);
            gtk_window_set_titlebar(window, titlebar);
        } else {
            gtk_window_set_decorated(window, FALSE);
        }
    }
    if (def.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(widget);
        // Without an RGBA visual, usually when no compositor runs, the window keeps its default
        // visual and cannot be transparent.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(widget, rgba);
        gtk_widget_set_app_paintable(widget, TRUE);
        GtkStyleContext* style = gtk_widget_get_style_context(widget);
        gtk_style_context_add_class(style, "launcher-window");
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, window_css, -1, nullptr);
        // The provider applies to the whole screen, but its selectors only match the
        // launcher-window class added above.
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }
    GdkPixbuf* icon = icon_pixbuf(shell.context.window_icon);
    gtk_window_set_icon(window, icon);
    // gtk_window_set_icon keeps its own reference, so the local one is dropped.
    g_object_unref(icon);

    // Each handler receives &shell, so the shell must outlive the window.
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete_event), &shell);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &shell);
    g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), &shell);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus), &shell);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus), &shell);
    g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_scale), &shell);
    return widget;
}

} // namespace veltrane::shell

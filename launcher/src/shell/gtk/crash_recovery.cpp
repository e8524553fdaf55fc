// When the page's web process dies the window would stay on its last frame and ignore every
// click. The core's crash policy decides between loading the page again (drawn without hardware
// acceleration from then on, the usual cause of those crashes) and the restart choice. While no
// page draws, the window shows the page's own background colour rather than an
// empty (transparent, black or grey) frame.
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {
namespace {

// The page's background (its --void colour).
constexpr double page_background[] = {5 / 255.0, 7 / 255.0, 12 / 255.0};

// Paints over the whole window, the view included, until a page has loaded again.
gboolean paint_background_while_page_gone(GtkWidget*, cairo_t* cr, gpointer data) {
    if (static_cast<GtkShell*>(data)->page_gone) {
        cairo_set_source_rgb(cr, page_background[0], page_background[1], page_background[2]);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    }
    return FALSE;
}

void set_page_gone(GtkShell& shell, bool gone) {
    if (shell.page_gone == gone)
        return;
    shell.page_gone = gone;
    if (shell.window)
        gtk_widget_queue_draw(shell.window);
}

void on_page_loaded(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED)
        set_page_gone(*static_cast<GtkShell*>(data), false);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || shell.finished)
        return;
    set_page_gone(shell, true);
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    switch (after_page_crash(shell)) {
    case CrashStep::reload:
        webkit_web_view_reload(view);
        break;
    case CrashStep::offer_restart:
        offer_restart(shell);
        break;
    }
}

} // namespace

void recover_from_crashes(GtkShell& shell) {
    g_signal_connect(shell.web_view, "web-process-terminated",
                     G_CALLBACK(on_web_process_terminated), &shell);
    g_signal_connect(shell.web_view, "load-changed", G_CALLBACK(on_page_loaded), &shell);
    if (shell.window)
        g_signal_connect_after(shell.window, "draw", G_CALLBACK(paint_background_while_page_gone),
                               &shell);
}

} // namespace veltrane::shell

// When the page's web process dies the window would stay on its last frame and ignore every
// click. The page is loaded again, drawn without hardware acceleration from then on (the usual
// cause of those crashes); after a few crashes the player gets a native choice instead of a dead
// window.
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {
namespace {

enum CrashChoice { restart_launcher = 1, quit_launcher = 2 };

void on_crash_choice(GtkDialog* dialog, gint response, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (response == restart_launcher)
        restart_process(shell);
    request_exit(shell, 0);
}

void offer_restart(GtkShell& shell) {
    GtkWidget* dialog =
        make_message_dialog(GTK_WINDOW(shell.window), GTK_MESSAGE_ERROR, shell.context.product_name,
                            "The launcher's window stopped working.");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                             "Restart the launcher to try again, or quit.");
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Quit", quit_launcher);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Restart", restart_launcher);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), restart_launcher);
    g_signal_connect(dialog, "response", G_CALLBACK(on_crash_choice), &shell);
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || shell.finished)
        return;
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    if (shell.page_reloads < max_page_reloads) {
        ++shell.page_reloads;
        webkit_web_view_reload(view);
        return;
    }
    offer_restart(shell);
}

} // namespace

void recover_from_crashes(GtkShell& shell) {
    g_signal_connect(shell.web_view, "web-process-terminated",
                     G_CALLBACK(on_web_process_terminated), &shell);
}

} // namespace veltrane::shell

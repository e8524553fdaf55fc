// The page's alert() and confirm() as native message dialogs. WebKit keeps the page's script
// waiting until the dialog is closed, so both stay synchronous for the page.
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {

namespace {

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* script_dialog = static_cast<WebKitScriptDialog*>(data);
    if (webkit_script_dialog_get_dialog_type(script_dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(script_dialog, response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(script_dialog);
    webkit_script_dialog_unref(script_dialog);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script_dialog, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    auto type = webkit_script_dialog_get_dialog_type(script_dialog);

    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)
        return FALSE; // prompt and leave-page questions keep the web view's own dialogs
    if (!shell.window)
        return FALSE;
    const char* text = webkit_script_dialog_get_message(script_dialog);
    bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
    GtkWidget* dialog = make_message_dialog(GTK_WINDOW(shell.window),
                                            confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                            shell.context.product_name, text ? text : "");
    if (confirm)
        gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response),
                     webkit_script_dialog_ref(script_dialog));
    gtk_widget_show(dialog);
    return TRUE;
}

} // namespace

void install_script_dialogs(GtkShell& shell) {
    g_signal_connect(shell.web_view, "script-dialog", G_CALLBACK(on_script_dialog), &shell);
}

} // namespace veltrane::shell

// The native dialogs behind the dialog service: file and folder choosers and message dialogs,
// modal to the window and answered from their response, without a nested loop.
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {
namespace {

// Carries the completion callback through the C signal's data pointer. It is allocated once per
// chooser, and the response handler takes ownership and deletes it.
struct PendingChooser {
    std::function<void(std::optional<std::vector<std::string>>)> done;
};

// Copies each selected path into a std::string and frees each list item and then the list. Finally
// it drops the reference the native chooser got at creation.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    std::optional<std::vector<std::string>> paths;
    // Any response other than accept, such as Cancel or closing the chooser, yields nullopt.
    // Callers can tell this apart from an accepted but empty list.
    if (response == GTK_RESPONSE_ACCEPT) {
        paths.emplace();
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* f = files; f; f = f->next) {
            paths->push_back(static_cast<char*>(f->data));
            g_free(f->data);
        }
        g_slist_free(files);
    }
    pending->done(std::move(paths));
    g_object_unref(dialog);
}

// Same ownership pattern as PendingChooser, for message dialogs with a yes-or-no result.
struct PendingMessage {
    std::function<void(bool)> done;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingMessage> pending(static_cast<PendingMessage*>(data));
    // OK and Yes count as acceptance. No, Cancel and closing the dialog by the window manager all
    // give false.
    pending->done(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Warning and error map to their GTK types. Info and any other value reach the final return and
// show as info.
GtkMessageType message_type(MessageRequest::Kind kind) {
    switch (kind) {
    case MessageRequest::Kind::warning:
        return GTK_MESSAGE_WARNING;
    case MessageRequest::Kind::error:
        return GTK_MESSAGE_ERROR;
    case MessageRequest::Kind::info:
        break;
    }
    return GTK_MESSAGE_INFO;
}

} // namespace

// A native message dialog; the same for the page's dialog calls and its alert and confirm.
GtkWidget* make_message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& title,
                               const std::string& message) {
    // Created without buttons so that each caller adds its own labels and response codes. The "%s"
    // format keeps percent signs in the message from being read as format directives.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        type, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    return dialog;
}

void GtkShell::choose_files(const FileChooserRequest& request,
                            std::function<void(std::optional<std::vector<std::string>>)> done) {
    using Mode = FileChooserRequest::Mode;
    // Save maps to a save chooser and open_folder to a folder chooser. Every other mode opens
    // files, with a matching accept label below.
    GtkFileChooserAction action = request.mode == Mode::save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : request.mode == Mode::open_folder
                                      ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                      : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = request.mode == Mode::save          ? "_Save"
                         : request.mode == Mode::open_folder ? "_Select"
                                                             : "_Open";
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        request.title.c_str(), GTK_WINDOW(window), action, accept, "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    // Applied in every mode, including save and folder selection.
    gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    if (request.mode == Mode::save)
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // A start folder takes precedence: when both a folder and a save name are given, the suggested
    // name is not applied.
    if (request.start_folder)
        gtk_file_chooser_set_current_folder(chooser, request.start_folder->c_str());
    else if (request.save_name)
        gtk_file_chooser_set_current_name(chooser, request.save_name->c_str());
    // Modal to the window but shown without a nested loop: this method returns at once, and done
    // runs later from on_chooser_response.
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    // The callback moves into a heap PendingChooser, which on_chooser_response frees.
    g_signal_connect(native, "response", G_CALLBACK(on_chooser_response),
                     new PendingChooser{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void GtkShell::show_message(const MessageRequest& request, std::function<void(bool)> done) {
    GtkWidget* dialog = make_message_dialog(GTK_WINDOW(window), message_type(request.kind),
                                            request.title, request.message);
    // The secondary text is added only when there is a detail, again through "%s".
    if (!request.detail.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                                 request.detail.c_str());
    GtkDialog* d = GTK_DIALOG(dialog);
    // Acknowledge has a single button. The other two add decline before accept, so yes_no gives NO
    // or YES and on_message_response maps them to false or true.
    switch (request.buttons) {
    case MessageRequest::Buttons::acknowledge:
        gtk_dialog_add_button(d, request.accept_label.c_str(), GTK_RESPONSE_OK);
        break;
    case MessageRequest::Buttons::yes_no:
        gtk_dialog_add_button(d, request.decline_label.c_str(), GTK_RESPONSE_NO);
        gtk_dialog_add_button(d, request.accept_label.c_str(), GTK_RESPONSE_YES);
        break;
    case MessageRequest::Buttons::ok_cancel:
        gtk_dialog_add_button(d, request.decline_label.c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(d, request.accept_label.c_str(), GTK_RESPONSE_OK);
        break;
    }
    // The callback moves into a heap PendingMessage, which on_message_response frees before
    // destroying the dialog.
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response),
                     new PendingMessage{std::move(done)});
    gtk_widget_show(dialog);
}

} // namespace veltrane::shell

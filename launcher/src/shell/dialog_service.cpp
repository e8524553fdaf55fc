// plugin:dialog|*: the folder and file pickers and the native message dialogs. Every dialog is
// modal to the window and answered from its response, without a nested loop.
#include "shell/bridge_reply.hpp"
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
namespace {

struct PendingDialog {
    ReplySink reply;
    bool multiple = false;
    enum class Answer { path, none, boolean } answer = Answer::none;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (response != GTK_RESPONSE_ACCEPT) {
        pending->reply(reply_none());
    } else if (pending->multiple) {
        json::Ordered paths = json::Ordered::array();
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* f = files; f; f = f->next) {
            paths.push_back(std::string(static_cast<char*>(f->data)));
            g_free(f->data);
        }
        g_slist_free(files);
        pending->reply(reply_value(paths));
    } else {
        char* name = gtk_file_chooser_get_filename(chooser);
        pending->reply(name ? reply_value(std::string(name)) : reply_none());
        g_free(name);
    }
    delete pending;
    g_object_unref(dialog);
}

void open_chooser(Shell& shell, GtkFileChooserAction action, const json::Value& options,
                  const ReplySink& reply) {
    auto title = string_arg(options, "title");
    const char* accept = action == GTK_FILE_CHOOSER_ACTION_SAVE            ? "_Save"
                         : action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Select"
                                                                           : "_Open";
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title ? title->c_str() : (action == GTK_FILE_CHOOSER_ACTION_SAVE ? "Save" : "Open"),
        GTK_WINDOW(shell.window), action, accept, "_Cancel");
    auto* pending = new PendingDialog{reply, false, PendingDialog::Answer::path};
    if (action != GTK_FILE_CHOOSER_ACTION_SAVE)
        pending->multiple = bool_arg(options, "multiple").value_or(false);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), pending->multiple);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    if (auto start = string_arg(options, "defaultPath")) {
        std::error_code ec;
        if (std::filesystem::is_directory(*start, ec))
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start->c_str());
        else if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
            gtk_file_chooser_set_current_name(
                GTK_FILE_CHOOSER(chooser),
                std::filesystem::path(*start).filename().string().c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    if (pending->answer == PendingDialog::Answer::boolean)
        pending->reply(reply_value(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
    else
        pending->reply(reply_none());
    delete pending;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

GtkMessageType message_type(const json::Value& args) {
    auto kind = string_arg(args, "kind").value_or("info");
    if (kind == "warning")
        return GTK_MESSAGE_WARNING;
    if (kind == "error")
        return GTK_MESSAGE_ERROR;
    return GTK_MESSAGE_INFO;
}

ServiceHandler chooser_call(bool save) {
    return [save](Shell& shell, const json::Value& args, const ReplySink& reply) {
        if (!shell.window)
            return reply(std::unexpected(std::string("the window is gone")));
        const json::Value* given = json::find_last(args, "options");
        static const json::Value no_options = json::make_object();
        const json::Value& o = given && given->kind == json::Kind::object ? *given : no_options;
        GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
        if (save)
            action = GTK_FILE_CHOOSER_ACTION_SAVE;
        else if (bool_arg(o, "directory").value_or(false))
            action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        open_chooser(shell, action, o, reply);
    };
}

enum class MessageKind { message, ask, confirm };

// GTK lays a dialog's label out on the main loop in one go, and the window waits meanwhile (a
// megabyte held it for 12 s). 16 KiB is some five pages of text, far more than any message the
// player reads, and is laid out within about a second even on a busy machine.
constexpr std::size_t max_dialog_text = 16 * 1024;

// The first text argument of a message dialog that is longer than the limit.
std::optional<CommandResult> oversized_text(const json::Value& args) {
    for (std::string_view key :
         {"message", "title", "okLabel", "cancelLabel", "yesLabel", "noLabel"})
        if (auto text = string_arg(args, key); text && text->size() > max_dialog_text)
            return std::unexpected(
                fmt::format("invalid args `{}`: longer than {} bytes", key, max_dialog_text));
    return std::nullopt;
}

ServiceHandler message_call(MessageKind kind) {
    return [kind](Shell& shell, const json::Value& args, const ReplySink& reply) {
        if (!shell.window)
            return reply(std::unexpected(std::string("the window is gone")));
        auto message = string_arg(args, "message");
        if (!message)
            return reply(missing_arg("message", "a string"));
        if (auto refused = oversized_text(args))
            return reply(std::move(*refused));
        auto title = string_arg(args, "title").value_or(shell.context.product_name);
        GtkWidget* dialog =
            make_message_dialog(GTK_WINDOW(shell.window), message_type(args), title, *message);
        auto* pending = new PendingDialog{reply, false, PendingDialog::Answer::none};
        if (kind == MessageKind::message) {
            gtk_dialog_add_button(GTK_DIALOG(dialog),
                                  string_arg(args, "okLabel").value_or("OK").c_str(),
                                  GTK_RESPONSE_OK);
        } else if (kind == MessageKind::ask) {
            pending->answer = PendingDialog::Answer::boolean;
            gtk_dialog_add_button(GTK_DIALOG(dialog),
                                  string_arg(args, "noLabel").value_or("No").c_str(),
                                  GTK_RESPONSE_NO);
            gtk_dialog_add_button(GTK_DIALOG(dialog),
                                  string_arg(args, "yesLabel").value_or("Yes").c_str(),
                                  GTK_RESPONSE_YES);
        } else {
            pending->answer = PendingDialog::Answer::boolean;
            gtk_dialog_add_button(GTK_DIALOG(dialog),
                                  string_arg(args, "cancelLabel").value_or("Cancel").c_str(),
                                  GTK_RESPONSE_CANCEL);
            gtk_dialog_add_button(GTK_DIALOG(dialog),
                                  string_arg(args, "okLabel").value_or("OK").c_str(),
                                  GTK_RESPONSE_OK);
        }
        g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
        gtk_widget_show(dialog);
    };
}

} // namespace

// A native message dialog; the same for the page's dialog calls and its alert and confirm.
GtkWidget* make_message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& title,
                               const std::string& message) {
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        type, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    return dialog;
}

std::vector<ServiceEntry> dialog_service_entries() {
    return {{"dialog|open", Service::dialogs, chooser_call(false)},
            {"dialog|save", Service::dialogs, chooser_call(true)},
            {"dialog|message", Service::dialogs, message_call(MessageKind::message)},
            {"dialog|ask", Service::dialogs, message_call(MessageKind::ask)},
            {"dialog|confirm", Service::dialogs, message_call(MessageKind::confirm)}};
}

} // namespace veltrane::shell

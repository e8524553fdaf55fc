// plugin:dialog|*: the folder and file pickers and the native message dialogs. Every dialog is
// modal to the window and answered from its response, without a nested loop.
#include "shell/services.hpp"

#include <filesystem>
#include <fmt/format.h>

namespace veltrane::shell {
namespace {

// A chooser's answer: null when cancelled, the paths when several may be chosen, else the one.
CommandResult chosen_paths(bool multiple, const std::optional<std::vector<std::string>>& paths) {
    if (!paths)
        return reply_null();
    if (multiple) {
        json::Ordered out = json::Ordered::array();
        for (const auto& p : *paths)
            out.push_back(p);
        return reply_json(out);
    }
    return paths->empty() ? reply_null() : reply_json(paths->front());
}

FileChooserRequest chooser_request(FileChooserRequest::Mode mode, const json::Value& options) {
    using Mode = FileChooserRequest::Mode;
    FileChooserRequest request;
    request.mode = mode;
    request.title = string_arg(options, "title").value_or(mode == Mode::save ? "Save" : "Open");
    if (mode != Mode::save)
        request.multiple = bool_arg(options, "multiple").value_or(false);
    if (auto start = string_arg(options, "defaultPath")) {
        std::error_code ec;
        if (std::filesystem::is_directory(*start, ec))
            request.start_folder = *start;
        else if (mode == Mode::save)
            request.save_name = std::filesystem::path(*start).filename().string();
    }
    return request;
}

MessageRequest::Kind message_kind(const json::Value& args) {
    auto kind = string_arg(args, "kind").value_or("info");
    if (kind == "warning")
        return MessageRequest::Kind::warning;
    if (kind == "error")
        return MessageRequest::Kind::error;
    return MessageRequest::Kind::info;
}

bool window_gone(Shell& shell, const ReplySink& reply) {
    if (shell.view->window_state())
        return false;
    reply(std::unexpected(std::string("the window is gone")));
    return true;
}

ServiceHandler chooser_call(bool save) {
    return [save](Shell& shell, const json::Value& args, const ReplySink& reply) {
        if (window_gone(shell, reply))
            return;
        const json::Value* given = json::find_last(args, "options");
        static const json::Value no_options = json::make_object();
        const json::Value& o = given && given->kind == json::Kind::object ? *given : no_options;
        auto mode = FileChooserRequest::Mode::open;
        if (save)
            mode = FileChooserRequest::Mode::save;
        else if (bool_arg(o, "directory").value_or(false))
            mode = FileChooserRequest::Mode::open_folder;
        auto request = chooser_request(mode, o);
        shell.view->choose_files(request, [reply, multiple = request.multiple](const auto& paths) {
            reply(chosen_paths(multiple, paths));
        });
    };
}

enum class MessageKind { message, ask, confirm };

// The toolkit lays a dialog's label out on the main loop in one go, and the window waits meanwhile
// (a megabyte held it for 12 s). 16 KiB is some five pages of text, far more than any message the
// player reads, and is laid out within about a second even on a busy machine.
constexpr std::size_t max_dialog_text = std::size_t{16} * 1024;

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
        if (window_gone(shell, reply))
            return;
        auto message = string_arg(args, "message");
        if (!message)
            return reply(missing_arg("message", "a string"));
        if (auto refused = oversized_text(args))
            return reply(std::move(*refused));
        MessageRequest request;
        request.kind = message_kind(args);
        request.title = string_arg(args, "title").value_or(shell.context.product_name);
        request.message = *message;
        if (kind == MessageKind::message) {
            request.accept_label = string_arg(args, "okLabel").value_or("OK");
        } else if (kind == MessageKind::ask) {
            request.buttons = MessageRequest::Buttons::yes_no;
            request.decline_label = string_arg(args, "noLabel").value_or("No");
            request.accept_label = string_arg(args, "yesLabel").value_or("Yes");
        } else {
            request.buttons = MessageRequest::Buttons::ok_cancel;
            request.decline_label = string_arg(args, "cancelLabel").value_or("Cancel");
            request.accept_label = string_arg(args, "okLabel").value_or("OK");
        }
        shell.view->show_message(request, [reply, kind](bool accepted) {
            reply(kind == MessageKind::message ? reply_null() : reply_json(accepted));
        });
    };
}

} // namespace

std::vector<ServiceEntry> dialog_service_entries() {
    return {{"dialog|open", Service::dialogs, chooser_call(false)},
            {"dialog|save", Service::dialogs, chooser_call(true)},
            {"dialog|message", Service::dialogs, message_call(MessageKind::message)},
            {"dialog|ask", Service::dialogs, message_call(MessageKind::ask)},
            {"dialog|confirm", Service::dialogs, message_call(MessageKind::confirm)}};
}

} // namespace veltrane::shell

/*
 * Turns one page message into a command call. handle_page_message parses the JSON and requires an
 * object with a string name; args must be an object, or absent or null. The call's origin comes
 * from the main window's current address. Names starting with "plugin:" pass the permission check
 * and go to the service table; any other name runs only for the launcher's own page, through the
 * builder's command handler. handle_posted_message unwraps the posted channel's envelope and wraps
 * the sink, so the answer is posted back tagged with the call number.
 */
#include "shell/bridge.hpp"

#include "shell/bridge_reply.hpp"
#include "shell/service_table.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

CommandResult not_supported(std::string_view key) {
    return std::unexpected(std::string(key) + " is not supported");
}

void route_plugin_call(Shell& shell, std::string_view key, const json::Value& args,
                       const ReplySink& reply) {
    // Strips "plugin:" so "plugin:app|name" looks up "app|name"; an entry whose needed service the
    // shell lacks gets the same not-supported answer as an unknown name.
    const ServiceEntry* entry = find_service(key.substr(plugin_prefix.size()));
    if (!entry || (entry->needs && !shell.has_service(*entry->needs))) {
        reply(not_supported(key));
        return;
    }
    entry->run(shell, args, reply);
}

} // namespace

bool page_is_local(const Shell& shell) {
    auto address = shell.view->page_address();
    return address && is_page_address(*address, shell.origin);
}

void handle_page_message(Shell& shell, std::string_view message, const ReplySink& reply) {
    auto parsed = json::parse(message);
    if (!parsed) {
        reply(std::unexpected("invalid bridge message: " + parsed.error()));
        return;
    }
    if (parsed->kind != json::Kind::object) {
        reply(std::unexpected(std::string("invalid bridge message: not a JSON object")));
        return;
    }
    // find_last takes the last of duplicate keys, so {"name":"a","name":"b"} calls b.
    const json::Value* name = json::find_last(*parsed, "name");
    const json::Value* args = json::find_last(*parsed, "args");
    if (!name || name->kind != json::Kind::string) {
        reply(std::unexpected(std::string("invalid bridge message: no command name")));
        return;
    }
    // A missing or null args becomes an empty object, so handlers read arguments without a null
    // case.
    json::Value no_args = json::make_object();
    if (!args || args->kind == json::Kind::null)
        args = &no_args;
    if (args->kind != json::Kind::object) {
        reply(std::unexpected(fmt::format(
            "invalid bridge message: the arguments of {} are not an object", name->text)));
        return;
    }

    const std::string& key = name->text;
    // The origin comes from the address the view shows when the message is handled; a view with no
    // address counts as remote.
    const CallOrigin origin = page_is_local(shell) ? CallOrigin::local : CallOrigin::remote;
    const std::string& label = shell.main_window().label;

    if (key.starts_with(plugin_prefix)) {
        if (!command_allowed(shell.context.permissions, key, label, origin)) {
            reply(std::unexpected(refusal_text(key)));
            return;
        }
        route_plugin_call(shell, key, *args, reply);
        return;
    }

    // The launcher's commands have no permission entries; they are still only for its own page.
    if (origin != CallOrigin::local) {
        reply(std::unexpected(
            fmt::format("Command {} not allowed: the page is not the launcher's own", key)));
        return;
    }
    PageCall call{key, *args, reply, shell.app};
    // A false return from the handler means it does not know the name, and the page gets a
    // not-found error instead.
    if (!shell.builder.command_handler(std::move(call)))
        reply(std::unexpected(fmt::format("Command {} not found", key)));
}

void handle_posted_message(Shell& shell, std::string_view sender, std::string_view text,
                           std::function<void(const std::string&)> post) {
    if (!is_page_address(sender, shell.origin))
        return;
    auto parsed = json::parse(text);
    if (!parsed || parsed->kind != json::Kind::object)
        return;
    const json::Value* call = json::find_last(*parsed, "call");
    const json::Value* message = json::find_last(*parsed, "message");
    if (!call || call->kind != json::Kind::unsigned_integer)
        return;
    // The number goes back as decimal text, so the page's bridge finds its pending call by the
    // same number.
    std::string number = std::to_string(call->unsigned_integer);
    auto sink = make_page_reply(shell.run_on_main,
                                [post = std::move(post), number](const std::string& envelope) {
                                    post("{\"call\":" + number + ",\"reply\":" + envelope + "}");
                                });
    if (!message || message->kind != json::Kind::string) {
        sink(std::unexpected(std::string("invalid bridge message: not a JSON text")));
        return;
    }
    handle_page_message(shell, message->text, sink);
}

} // namespace veltrane::shell

#include "shell/bridge.hpp"

#include "shell/bridge_reply.hpp"
#include "shell/bridge_script.hpp"
#include "shell/service_table.hpp"
#include "json/write.hpp"

#include <cstdio>
#include <fmt/format.h>

namespace veltrane::shell {
namespace {

constexpr std::string_view plugin_prefix = "plugin:";

gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    auto sink = make_page_reply(reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
        sink(std::unexpected(std::string("invalid bridge message: not a JSON text")));
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    handle_page_message(shell, message, std::move(sink));
    return TRUE;
}

void on_probe_message(WebKitUserContentManager*, JSCValue*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    if (FILE* f = std::fopen(shell.startup_probe.c_str(), "a")) {
        std::fputs("ready\n", f);
        std::fclose(f);
    }
}

void route_plugin_call(Shell& shell, std::string_view key, const json::Value& args,
                       const ReplySink& reply) {
    const ServiceEntry* entry = find_service(key.substr(plugin_prefix.size()));
    if (!entry || (entry->needs && !shell.has_service(*entry->needs))) {
        reply(not_supported(key));
        return;
    }
    entry->run(shell, args, reply);
}

} // namespace

bool page_is_local(const Shell& shell) {
    if (!shell.web_view)
        return false;
    const char* uri = webkit_web_view_get_uri(shell.web_view);
    if (!uri)
        return false;
    std::string_view u(uri), origin(page_origin);
    return u.starts_with(origin) && (u.size() == origin.size() || u[origin.size()] == '/');
}

void install_bridge(Shell& shell) {
    const char* allow[] = {"kess://localhost/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script().data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(shell.content_manager, script);
    webkit_user_script_unref(script);
    g_signal_connect(shell.content_manager, "script-message-with-reply-received::launcher",
                     G_CALLBACK(on_bridge_message), &shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(shell.content_manager,
                                                                           "launcher", nullptr);

    if (!shell.startup_probe.empty()) {
        WebKitUserScript* probe = webkit_user_script_new(
            startup_probe_script().data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(shell.content_manager, probe);
        webkit_user_script_unref(probe);
        g_signal_connect(shell.content_manager, "script-message-received::launcherProbe",
                         G_CALLBACK(on_probe_message), &shell);
        webkit_user_content_manager_register_script_message_handler(shell.content_manager,
                                                                    "launcherProbe");
    }
}

void handle_page_message(Shell& shell, std::string_view message, ReplySink reply) {
    auto parsed = json::parse(message);
    if (!parsed) {
        reply(std::unexpected("invalid bridge message: " + parsed.error()));
        return;
    }
    if (parsed->kind != json::Kind::object) {
        reply(std::unexpected(std::string("invalid bridge message: not a JSON object")));
        return;
    }
    const json::Value* name = json::find_last(*parsed, "name");
    const json::Value* args = json::find_last(*parsed, "args");
    if (!name || name->kind != json::Kind::string) {
        reply(std::unexpected(std::string("invalid bridge message: no command name")));
        return;
    }
    json::Value no_args = json::make_object();
    if (!args || args->kind == json::Kind::null)
        args = &no_args;
    if (args->kind != json::Kind::object) {
        reply(std::unexpected(fmt::format(
            "invalid bridge message: the arguments of {} are not an object", name->text)));
        return;
    }

    const std::string& key = name->text;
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
    if (!shell.builder.command_handler(std::move(call)))
        reply(std::unexpected(fmt::format("Command {} not found", key)));
}

} // namespace veltrane::shell

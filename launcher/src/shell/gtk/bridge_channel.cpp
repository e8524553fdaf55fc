// The bridge's channel in WebKit: the user script, and the "launcher" script messages with their
// replies, handed to the core's bridge as message texts.
#include "shell/bridge.hpp"
#include "shell/bridge_reply.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/main_thread.hpp"

#include <cstdio>
#include <string>

namespace veltrane::shell {
namespace {

// Owns the WebKit references of one message's reply; released on the main thread.
struct ScriptReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;

    // Takes its own reference on the reply and on the JS context, so both stay valid after the
    // signal handler returns. The destructor drops exactly these two references, and copying is
    // deleted so that two objects never unref the same references.
    ScriptReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    ScriptReply(const ScriptReply&) = delete;
    ScriptReply& operator=(const ScriptReply&) = delete;
    ~ScriptReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    // Wraps the envelope in a JS string of the message's context and hands it to WebKit as the
    // reply, then releases the local reference to that value.
    void send(const std::string& envelope) const {
        JSCValue* value = jsc_value_new_string(context, envelope.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    }
};

// Handles one "launcher" message. The reply is held through a shared_ptr captured by the sink, so
// it lives as long as any copy of the sink. Returning TRUE in every case tells WebKit this handler
// answers the message itself.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    auto script_reply = std::make_shared<ScriptReply>(reply, jsc_value_get_context(value));
    auto sink = make_page_reply(
        run_on_main, [script_reply](const std::string& envelope) { script_reply->send(envelope); });
    // A non-string message is answered at once with an error through the same sink and never
    // reaches handle_page_message.
    if (!jsc_value_is_string(value)) {
        sink(std::unexpected(std::string("invalid bridge message: not a JSON text")));
        return TRUE;
    }
    // The returned text is a new allocation freed with g_free. A null result becomes an empty
    // message.
    char* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    handle_page_message(shell, message, sink);
    return TRUE;
}

// Appends one "ready" line per "launcherProbe" message. When the file cannot be opened the message
// is silently ignored. This handler is only connected when a probe file is configured.
void on_probe_message(WebKitUserContentManager*, JSCValue*, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    if (FILE* f = std::fopen(shell.startup_probe.c_str(), "a")) {
        std::fputs("ready\n", f);
        std::fclose(f);
    }
}

} // namespace

void install_bridge(GtkShell& shell) {
    // Null-terminated allow-list: the scripts are injected only into pages whose address matches
    // this pattern.
    const char* allow[] = {"kess://localhost/*", nullptr};
    // Injected at document start into the top frame only, so the bridge exists before the page's
    // own scripts run. The std::string copy supplies the null-terminated text the C call needs.
    WebKitUserScript* script = webkit_user_script_new(
        std::string(bridge_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(shell.content_manager, script);
    webkit_user_script_unref(script);
    // The signal detail "launcher" must match the handler name registered below; otherwise
    // messages would be received but never reach on_bridge_message.
    g_signal_connect(shell.content_manager, "script-message-with-reply-received::launcher",
                     G_CALLBACK(on_bridge_message), &shell);
    webkit_user_content_manager_register_script_message_handler_with_reply(shell.content_manager,
                                                                           "launcher", nullptr);

    if (!shell.startup_probe.empty()) {
        WebKitUserScript* probe = webkit_user_script_new(
            std::string(startup_probe_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(shell.content_manager, probe);
        webkit_user_script_unref(probe);
        g_signal_connect(shell.content_manager, "script-message-received::launcherProbe",
                         G_CALLBACK(on_probe_message), &shell);
        webkit_user_content_manager_register_script_message_handler(shell.content_manager,
                                                                    "launcherProbe");
    }
}

} // namespace veltrane::shell

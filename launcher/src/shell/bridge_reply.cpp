#include "shell/bridge_reply.hpp"

#include "shell/main_thread.hpp"

#include <atomic>
#include <memory>

namespace veltrane::shell {
namespace {

// Owns the WebKit references; created and released on the main thread.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))) {}

    ~PendingReply() {
        auto* reply = reply_;
        auto* context = context_;
        bool answered = answered_.load();
        run_on_main([reply, context, answered] {
            if (!answered)
                send(reply, context,
                     std::unexpected(std::string("the call ended without an answer")));
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

    // True for the first answer only.
    bool claim() { return !answered_.exchange(true); }

    void deliver(const CommandResult& result) { send(reply_, context_, result); }

  private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};

    static void send(WebKitScriptMessageReply* reply, JSCContext* context,
                     const CommandResult& result) {
        auto text = reply_envelope(result);
        JSCValue* value = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    }
};

} // namespace

std::string reply_envelope(const CommandResult& result) {
    if (result)
        return "{\"ok\":" + *result + "}";
    json::Ordered e = json::Ordered::object();
    e["error"] = result.error();
    return json::write_compact(e);
}

ReplySink make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    auto pending = std::make_shared<PendingReply>(reply, context);
    return [pending](CommandResult result) {
        if (!pending->claim())
            return;
        run_on_main([pending, result = std::move(result)] { pending->deliver(result); });
    };
}

CommandResult reply_value(const json::Ordered& value) {
    return json::write_compact(value);
}

CommandResult reply_none() {
    return std::string("null");
}

CommandResult not_supported(std::string_view key) {
    return std::unexpected(std::string(key) + " is not supported");
}

} // namespace veltrane::shell

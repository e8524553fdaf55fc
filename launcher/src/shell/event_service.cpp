// plugin:event|*: page listeners of named events, and delivery to them.
#include "shell/page_reply.hpp"
#include "shell/services.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace veltrane::shell {
namespace {

std::string js_string(std::string_view text) {
    return json::write_compact(json::Ordered(std::string(text)));
}

// The event payload as given by the page (any JSON), as text.
std::string payload_of(const json::Ordered& args) {
    auto it = args.find("payload");
    return it == args.end() ? "null" : json::write_compact(*it);
}

} // namespace

void deliver_callback(Shell& shell, std::uint64_t callback_id, const std::string& payload_json) {
    run_page_script(shell, fmt::format("window.__launcherBridge && "
                                       "window.__launcherBridge.runCallback({}, {});",
                                       callback_id, payload_json));
}

void deliver_event(Shell& shell, std::string_view event, const std::string& payload_json) {
    // Checked here, where outside text becomes part of a script: only well-formed JSON passes.
    auto payload = json::Ordered::parse(payload_json, nullptr, false);
    if (payload.is_discarded())
        return;
    const std::string text = json::write_compact(payload);
    for (const auto& l : shell.listeners) {
        if (l.event != event)
            continue;
        deliver_callback(
            shell, l.handler,
            fmt::format("{{\"event\":{},\"id\":{},\"payload\":{}}}", js_string(event), l.id, text));
    }
}

void forget_listeners(Shell& shell) {
    shell.listeners.clear();
}

void handle_event_call(Shell& shell, std::string_view command, const json::Ordered& args,
                       const ReplySink& reply) {
    if (command == "listen") {
        auto event = string_arg(args, "event");
        auto handler = id_arg(args, "handler");
        if (!event)
            return reply(missing_arg("event", "a string"));
        if (!handler)
            return reply(missing_arg("handler", "a callback id"));
        std::uint64_t id = shell.next_listener_id++;
        shell.listeners.push_back({id, *event, *handler});
        return reply(reply_value(id));
    }
    if (command == "unlisten") {
        auto event = string_arg(args, "event");
        auto id = id_arg(args, "eventId");
        if (!event)
            return reply(missing_arg("event", "a string"));
        if (!id)
            return reply(missing_arg("eventId", "an event id"));
        std::erase_if(shell.listeners,
                      [&](const EventListener& l) { return l.id == *id && l.event == *event; });
        return reply(reply_none());
    }
    if (command == "emit" || command == "emit_to") {
        auto event = string_arg(args, "event");
        if (!event)
            return reply(missing_arg("event", "a string"));
        if (command == "emit_to") {
            // The target names a window (or "Any"); the one window is `main`.
            auto target = args.find("target");
            if (target != args.end() && target->is_object()) {
                auto label = string_arg(*target, "label");
                if (label && *label != shell.main_window().label)
                    return reply(reply_none());
            }
        }
        deliver_event(shell, *event, payload_of(args));
        return reply(reply_none());
    }
    reply(not_supported("plugin:event|" + std::string(command)));
}

} // namespace veltrane::shell

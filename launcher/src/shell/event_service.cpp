// plugin:event|*: page listeners of named events, and delivery to them.
#include "shell/services.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace veltrane::shell {
namespace {

// Writes the text as a quoted, escaped JSON string literal for use inside a script.
std::string js_string(std::string_view text) {
    return json::write_compact(json::Ordered(std::string(text)));
}

// The event payload as given by the page (any JSON), as text.
std::string payload_of(const json::Value& args) {
    const json::Value* payload = json::find_last(args, "payload");
    // A missing payload becomes null; a present one is written out again in compact form.
    return payload ? json::write_compact(json::to_ordered(*payload)) : "null";
}

void listen(Shell& shell, const json::Value& args, const ReplySink& reply) {
    auto event = string_arg(args, "event");
    auto handler = id_arg(args, "handler");
    if (!event)
        return reply(missing_arg("event", "a string"));
    if (!handler)
        return reply(missing_arg("handler", "a callback id"));
    // Ids come from a counter in the shell, so each listen gets a new id, even for the same event
    // and handler.
    std::uint64_t id = shell.next_listener_id++;
    shell.listeners.push_back({id, *event, *handler});
    reply(reply_json(id));
}

void unlisten(Shell& shell, const json::Value& args, const ReplySink& reply) {
    auto event = string_arg(args, "event");
    auto id = id_arg(args, "eventId");
    if (!event)
        return reply(missing_arg("event", "a string"));
    if (!id)
        return reply(missing_arg("eventId", "an event id"));
    // Removes only a listener whose id and event both match; an unknown pair removes nothing and
    // still answers null.
    std::erase_if(shell.listeners,
                  [&](const EventListener& l) { return l.id == *id && l.event == *event; });
    reply(reply_null());
}

// emit reaches every listener; emit_to only when its target is the one window, `main`.
void send_event(Shell& shell, const json::Value& args, const ReplySink& reply, bool targeted) {
    auto event = string_arg(args, "event");
    if (!event)
        return reply(missing_arg("event", "a string"));
    // The target names a window (or "Any").
    const json::Value* target = targeted ? json::find_last(args, "target") : nullptr;
    // A target that is not an object, or has no label, does not restrict delivery; only a label
    // other than the main window's drops the event, and it still answers null.
    if (target && target->kind == json::Kind::object) {
        auto label = string_arg(*target, "label");
        if (label && *label != shell.main_window().label)
            return reply(reply_null());
    }
    deliver_event(shell, *event, payload_of(args));
    reply(reply_null());
}

} // namespace

void run_page_script(Shell& shell, const std::string& script) {
    shell.view->run_script(script);
}

void deliver_callback(Shell& shell, std::uint64_t callback_id, const std::string& payload_json) {
    // The guard keeps the script from failing while the page has no bridge installed.
    run_page_script(shell, fmt::format("window.__launcherBridge && "
                                       "window.__launcherBridge.runCallback({}, {});",
                                       callback_id, payload_json));
}

void deliver_event(Shell& shell, std::string_view event, const std::string& payload_json) {
    // Checked here, where outside text becomes part of a script: only well-formed JSON passes.
    auto payload = json::parse(payload_json);
    if (!payload)
        return;
    // The payload is parsed and written again, so the text inserted into the script is the
    // writer's output, not the caller's string.
    const std::string text = json::write_compact(json::to_ordered(*payload));
    for (const auto& l : shell.listeners) {
        if (l.event != event)
            continue;
        // Each matching listener gets its own callback carrying the event name, its listener id
        // and the payload, e.g. {"event":"x","id":4,"payload":1}.
        deliver_callback(
            shell, l.handler,
            fmt::format("{{\"event\":{},\"id\":{},\"payload\":{}}}", js_string(event), l.id, text));
    }
}

void forget_listeners(Shell& shell) {
    // Drops every listener, but next_listener_id keeps counting, so later ids do not repeat
    // earlier ones.
    shell.listeners.clear();
}

std::vector<ServiceEntry> event_service_entries() {
    return {{"event|listen", std::nullopt, listen},
            {"event|unlisten", std::nullopt, unlisten},
            {"event|emit", std::nullopt,
             [](Shell& shell, const json::Value& args, const ReplySink& reply) {
                 send_event(shell, args, reply, false);
             }},
            {"event|emit_to", std::nullopt,
             [](Shell& shell, const json::Value& args, const ReplySink& reply) {
                 send_event(shell, args, reply, true);
             }}};
}

} // namespace veltrane::shell

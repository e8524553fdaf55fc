/*
 * Drives a real shell, meaning the GTK window and its WebKit view, from tests on the thread that
 * pumps the default GLib main context. ShellHarness builds the shell from launcher_builder or a
 * given builder, then pumps until the page has loaded and the fixture page's start-up promise has
 * settled. run executes a JavaScript body as an async function and returns its value as Json;
 * invoke wraps run around the page's command bridge to produce an Answer holding either ok or
 * error. Every wait goes through pump_until, so web view callbacks, dialogs and window events are
 * processed only while a test waits there. The Record shared with the builder's callbacks collects
 * commands, window events and setup calls.
 */
#include "shell_harness.hpp"

#include "fixture_assets.hpp"
#include "main/command_table.hpp"

#include <gtest/gtest.h>

namespace veltrane::test {

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The 20 ms source makes the blocking iteration wake at least every 20 ms, so the deadline is
    // rechecked even when no other event arrives. done is tested before any iteration, so a
    // condition that is already true returns at once. The result is false when time runs out.
    guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        ok = done();
    }
    g_source_remove(tick);
    return ok;
}

void pump_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    // The extra second lets the clock check end the loop before pump_until's own time-out.
    // pump_for(300ms), for example, pumps for 300 ms under a 1.3 s limit.
    pump_until([&] { return std::chrono::steady_clock::now() >= until; }, time + 1s);
}

shell::ShellBuilder launcher_builder(const std::shared_ptr<ShellHarness::Record>& record) {
    shell::ShellBuilder b;
    b.services = {shell::Service::link_opener, shell::Service::updater, shell::Service::store,
                  shell::Service::dialogs};
    // The name is recorded before the call is dispatched. Each callback holds the shared Record,
    // so the Record lives as long as the shell keeps the callbacks.
    b.command_handler = [record](PageCall call) {
        record->commands.push_back(call.name);
        return dispatch_command(std::move(call));
    };
    b.window_event_listeners.push_back(
        [record](std::string_view label, const shell::WindowEvent& e) {
            record->window_events.emplace_back(std::string(label), e.kind);
        });
    b.setup =
        [record](const std::shared_ptr<const AppHandle>&) -> std::expected<void, std::string> {
        ++record->setup_calls;
        return {};
    };
    return b;
}

ShellHarness::ShellHarness() {
    start(launcher_builder(record_));
}

ShellHarness::ShellHarness(shell::ShellBuilder builder) {
    start(std::move(builder));
}

void ShellHarness::start(shell::ShellBuilder builder) {
    auto built = shell::build_shell(std::move(builder), build_app_context(fixture_page_assets()),
                                    shell::LaunchOptions{});
    // On a failed build, shell_ stays empty; run then answers "no web view" instead of crashing.
    if (!built) {
        ADD_FAILURE() << "the shell did not build: " << built.error();
        return;
    }
    shell_ = *built;
    // The page counts as loaded once a web view exists, it is no longer loading and it has a URI,
    // within 60 s.
    bool loaded = pump_until(
        [&] {
            return shell_->web_view && !webkit_web_view_is_loading(shell_->web_view) &&
                   webkit_web_view_get_uri(shell_->web_view);
        },
        60s);
    EXPECT_TRUE(loaded) << "the page did not load";
    // The fixture page's own start-up work (the store counter) is done before a test begins.
    auto started = run("return await window.fixture.started;");
    EXPECT_TRUE(started) << started.error();
}

ShellHarness::~ShellHarness() {
    // Pumping for 50 ms after destroying the window lets the destroy handlers run before the next
    // harness is built.
    if (shell_ && shell_->window)
        gtk_widget_destroy(shell_->window);
    pump_for(50ms);
}

std::expected<Json, std::string> ShellHarness::run(const std::string& body,
                                                   std::chrono::milliseconds timeout) {
    struct Pending {
        bool done = false;
        std::expected<Json, std::string> result = std::unexpected(std::string("timed out"));
    };
    if (!shell_ || !shell_->web_view)
        return std::unexpected(std::string("no web view"));
    // Pending is freed only after the callback has set done.
    auto* pending = new Pending; // left behind on a time-out: the callback may still come
    webkit_web_view_call_async_javascript_function(
        shell_->web_view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), res, &error);
            if (!value) {
                p->result = std::unexpected(std::string(error ? error->message : "no value"));
                g_clear_error(&error);
            } else {
                // jsc_value_to_json gives null for values such as undefined, which become Json
                // null. Text that does not parse becomes a discarded value, because exceptions are
                // turned off.
                char* text = jsc_value_to_json(value, 0);
                p->result = text ? Json::parse(text, nullptr, false) : Json();
                g_free(text);
                g_object_unref(value);
            }
            p->done = true;
        },
        pending);
    if (!pump_until([&] { return pending->done; }, timeout))
        return std::unexpected(std::string("timed out"));
    auto result = std::move(pending->result);
    delete pending;
    return result;
}

Answer ShellHarness::invoke(const std::string& name, const Json& args) {
    // The name and args are written as JSON, which is also a valid JavaScript literal, so quotes
    // inside them cannot break the script. A rejection from the bridge comes back as { error:
    // String(e) }.
    std::string body = "try { return { ok: await window.__launcherBridge.invoke(" +
                       Json(name).dump() + ", " + args.dump() +
                       ") }; } catch (e) { return { error: String(e) }; }";
    auto r = run(body);
    Answer a;
    if (!r) {
        a.error = "script failed: " + r.error();
        return a;
    }
    // When the bridge resolves to undefined, JSON leaves out the ok key, so a missing key becomes
    // an ok of null.
    if (r->contains("error"))
        a.error = (*r)["error"].get<std::string>();
    else
        a.ok = r->contains("ok") ? (*r)["ok"] : Json(nullptr);
    return a;
}

} // namespace veltrane::test

// Round-trip benchmark: 1,000 sequential calls of one launcher command from the page through the
// bridge, each awaited before the next. The page's clock is coarse (performance.now is clamped to
// whole milliseconds here), so a call's round trip is taken natively: the time from one call's
// arrival at the command handler to the next one's is one whole cycle (the reply's way back to
// the page, the page's await, and the next call's way in). A real shell window with the real
// dispatcher; the page is the tests' stand-in page.
//
//   roundtrip_bench [command] [calls]     (default get_download_progress, 1000)

#include "fixture_assets.hpp"
#include "main/command_table.hpp"
#include "shell/gtk/gtk_shell.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace veltrane;
using Clock = std::chrono::steady_clock;

bool pump_until(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto deadline = Clock::now() + timeout;
    guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && Clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE); // blocks until there is work: no added latency
    g_source_remove(tick);
    return done();
}

struct Result {
    bool done = false;
    std::string json;
    std::string error;
};

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "get_download_progress";
    const int calls = argc > 2 ? std::atoi(argv[2]) : 1000;

    char tmpl[] = "/tmp/veltrane-roundtrip-XXXXXX";
    std::filesystem::path home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);

    shell::ShellBuilder builder;
    builder.services = {shell::Service::link_opener, shell::Service::updater, shell::Service::store,
                        shell::Service::dialogs};
    std::vector<Clock::time_point> arrivals;
    arrivals.reserve(static_cast<std::size_t>(calls) + 16);
    builder.command_handler = [&arrivals, &command](PageCall call) {
        if (call.name == command)
            arrivals.push_back(Clock::now());
        return dispatch_command(std::move(call));
    };
    auto built = shell::build_shell(std::move(builder), build_app_context(fixture_page_assets()),
                                    shell::LaunchOptions{});
    if (!built) {
        std::fprintf(stderr, "the shell did not build: %s\n", built.error().c_str());
        return 1;
    }
    auto shell = *built;
    pump_until([&] { return shell->web_view && !webkit_web_view_is_loading(shell->web_view); },
               std::chrono::seconds(30));

    const std::string body = "await window.fixture.started; const times = [];"
                             "for (let i = 0; i < " +
                             std::to_string(calls) +
                             "; i++) {"
                             "  const t = performance.now();"
                             "  await window.__launcherBridge.invoke(" +
                             nlohmann::json(command).dump() +
                             ", {}).catch(() => {});"
                             "  times.push(performance.now() - t);"
                             "}"
                             "return times;";
    Result result;
    const auto start = Clock::now();
    webkit_web_view_call_async_javascript_function(
        shell->web_view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            GError* error = nullptr;
            JSCValue* v = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), res, &error);
            if (v) {
                char* text = jsc_value_to_json(v, 0);
                r->json = text ? text : "[]";
                g_free(text);
                g_object_unref(v);
            } else {
                r->error = error ? error->message : "no result";
                g_clear_error(&error);
            }
            r->done = true;
        },
        &result);
    pump_until([&] { return result.done; }, std::chrono::seconds(300));
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!result.error.empty() || !result.done) {
        std::fprintf(stderr, "the page's loop failed: %s\n", result.error.c_str());
        return 1;
    }
    auto page_times = nlohmann::json::parse(result.json).get<std::vector<double>>();
    std::vector<double> times; // milliseconds
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        times.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    if (times.empty()) {
        std::fprintf(stderr, "no calls reached the command handler\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
    };
    std::sort(page_times.begin(), page_times.end());
    std::printf("%d sequential calls of %s: round trip median %.3f ms, p99 %.3f ms, max %.3f ms; "
                "whole run %.1f ms; page clock median %.0f ms (target: median under 1 ms)\n",
                calls, command.c_str(), at(0.5), at(0.99), times.back(), wall,
                page_times[page_times.size() / 2]);
    gtk_widget_destroy(shell->window);
    std::filesystem::remove_all(home);
    return 0;
}

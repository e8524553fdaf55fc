/*
 * Creates the WebKit context with on-disk or in-memory storage, and at close waits for WebKit's
 * network process to finish writing. The /proc helpers find network-process children of this
 * process by name, parent pid and state. close_web_data takes that list before releasing the
 * context, then polls it while pumping the main context, until each process has ended or the
 * deadline passes.
 */
#include "shell/gtk/web_data.hpp"

#include "shell/gtk/gtk_shell.hpp"

#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace veltrane::shell {
namespace {

// The three fields read from /proc/<pid>/stat: command name, one-letter state and parent pid.
struct ProcessStat {
    std::string name;
    char state = 0;
    pid_t parent = 0;
};

// The name lies between the first '(' and the last ')', since the name itself may hold spaces or
// parentheses; state is two characters after ')' and the parent pid starts two after that.
// Example: "123 (a b) S 45 ..." has ')' at 8, so state is line[10] = 'S' and the parent is read
// from index 12 = 45. An unreadable file (process gone) or a short line gives none.
std::optional<ProcessStat> process_stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > line.size())
        return std::nullopt;
    ProcessStat s;
    s.name = line.substr(open + 1, close - open - 1);
    s.state = line[close + 2];
    s.parent = static_cast<pid_t>(std::atol(line.c_str() + close + 4));
    return s;
}

// WebKit's network process (named "WebKitNetworkProcess", cut to 15 characters by the kernel) is
// a child of this process; it gives no handle of its own.
std::vector<pid_t> network_processes() {
    std::vector<pid_t> out;
    // Names in /proc that are not numbers give 0 from atoi and are skipped; a process that
    // vanishes between listing and reading gives none and is skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0)
            continue;
        auto s = process_stat(pid);
        // Zombies are left out because they have already ended and write nothing more.
        if (s && s->parent == getpid() && s->name == "WebKitNetworkPr" && s->state != 'Z')
            out.push_back(pid);
    }
    return out;
}

// A process counts as ended when its stat is gone, when its parent is no longer this process (its
// pid may have been reused after reaping), or when it is a zombie or dead.
bool has_ended(pid_t pid) {
    auto s = process_stat(pid);
    return !s || s->parent != getpid() || s->state == 'Z' || s->state == 'X';
}

} // namespace

WebKitWebContext* make_web_context(const std::optional<std::filesystem::path>& app_data) {
    WebKitWebsiteDataManager* manager = nullptr;
    if (app_data) {
        // With app data folder A, the folders are A/webview/data and A/webview/cache.
        auto base = *app_data / "webview";
        manager = webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(),
                                                  "base-cache-directory", (base / "cache").c_str(),
                                                  nullptr);
    } else {
        manager = webkit_website_data_manager_new_ephemeral();
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // The context keeps its own reference to the manager, so the local one is dropped.
    g_object_unref(manager);
    // The document-viewer model keeps WebKit's caching to a minimum.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

void close_web_data(GtkShell& shell, std::chrono::milliseconds limit) {
    // Already released: a second call (on_close, then run_shell) returns at once.
    if (!shell.web_context)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The list is taken while the context still holds the network process; once it is released the
    // process may already be gone.
    auto writers = network_processes();
    // Destroying the window runs its destroy handler, which clears the window and view pointers.
    if (shell.window)
        gtk_widget_destroy(shell.window);
    // Example: with the 3000 ms default, every wait below stops at most about three seconds after
    // the call.
    auto before_deadline = [&] { return std::chrono::steady_clock::now() < deadline; };
    // The view's last messages go out before its context does.
    while (before_deadline() && g_main_context_iteration(nullptr, FALSE)) {
    }
    // With its last web context gone WebKit ends the page's data session and lets go of the
    // network process, which then writes what it holds and ends.
    g_signal_handlers_disconnect_by_data(shell.web_context, &shell);
    // Handlers connected with the shell as data are removed before release so none runs during
    // teardown.
    if (shell.content_manager)
        g_signal_handlers_disconnect_by_data(shell.content_manager, &shell);
    g_clear_object(&shell.content_manager);
    g_clear_object(&shell.web_context);
    // True while any listed process is still alive; an empty list means nothing to wait for.
    auto pending = [&] {
        for (pid_t pid : writers)
            if (!has_ended(pid))
                return true;
        return false;
    };
    // Pending main-context work is drained on each pass, then a 5 ms sleep keeps the loop from
    // spinning.
    while (pending() && before_deadline()) {
        while (before_deadline() && g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace veltrane::shell

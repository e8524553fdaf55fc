#pragma once
// The shell as its core sees it: the launcher's configuration and context, the page's listeners
// and stores, and the web view behind the core's own interface; touched only on the main thread.

#include "shell/page_view.hpp"
#include "shell/run_shell.hpp"
#include "shell/store_file.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::shell {

inline constexpr const char* page_scheme = "kess";
inline constexpr const char* page_origin = "kess://localhost";
// The same origin in plain http, for web views that serve their own pages only on http(s).
inline constexpr const char* http_page_origin = "http://kess.localhost";

struct EventListener {
    std::uint64_t id;
    std::string event;
    std::uint64_t handler; // the page's callback id
};

struct Shell {
    ShellBuilder builder;
    AppContext context;
    LaunchOptions options;
    PageView* view = nullptr;         // the backend's, for the shell's whole life
    std::string origin = page_origin; // the page's origin in this backend's web view
    RunOnMain run_on_main;
    std::shared_ptr<AppHandle> app;

    std::vector<EventListener> listeners;
    std::uint64_t next_listener_id = 1;
    std::map<std::uint64_t, PageStore> stores;
    std::uint64_t next_store_id = 1;
    int page_reloads = 0; // after ends of the page's process (shell/crash_policy.hpp)

    virtual ~Shell() = default;
    bool has_service(Service s) const;
    const WindowDefinition& main_window() const { return context.windows.front(); }
};

// Whether an address is on the launcher's own origin ("kess://localhost" or below its "/").
bool is_page_address(std::string_view address, std::string_view origin = page_origin);

// The application data folder: RoamingAppData joined with the identifier; none when unresolvable.
std::optional<std::filesystem::path> app_data_folder(std::string_view identifier);

// The handle that commands, hooks and services get: events and callbacks to the page, restart,
// exit and the application data folder; callable from any thread, carried out on the main thread
// while the shell lives.
std::shared_ptr<AppHandle> make_app_handle(const std::shared_ptr<Shell>& shell);

} // namespace veltrane::shell

#pragma once
// The web view's persistent data (local storage, caches) in the application data folder, so that
// it survives restarts and goes away with that folder.

#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace veltrane::shell {

struct GtkShell;

// A web context whose data manager keeps its folders under `<app data>/webview`; without an
// application data folder the data lives in memory only.
WebKitWebContext* make_web_context(const std::optional<std::filesystem::path>& app_data);

// How long a closing launcher waits for the page's data to be written.
inline constexpr std::chrono::milliseconds web_data_close_limit{3000};

// Closes the window and lets go of the web context, then waits (at most `limit`) until WebKit's
// network process, which holds what the page stored, has written it and ended. WebKit's helper
// processes die with the launcher, so ending before that loses the page's last writes.
void close_web_data(GtkShell& shell, std::chrono::milliseconds limit = web_data_close_limit);

} // namespace veltrane::shell

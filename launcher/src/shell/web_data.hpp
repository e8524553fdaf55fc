#pragma once
// The web view's persistent data (local storage, caches) in the application data folder, so that
// it survives restarts and goes away with that folder.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

namespace veltrane::shell {

// A web context whose data manager keeps its folders under `<app data>/webview`; without an
// application data folder the data lives in memory only.
WebKitWebContext* make_web_context(const std::optional<std::filesystem::path>& app_data);

} // namespace veltrane::shell

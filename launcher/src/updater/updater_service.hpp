#pragma once
// The launcher's self-update service: the shell hands it every "plugin:updater|<command>" call
// that passed the window's permission check.

#include "dispatch/page_call.hpp"
#include "updater/update_table.hpp"
#include "updater/updater_settings.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace veltrane {

struct UpdaterHost {
    // Delivers a payload to the page callback with this id (a progress channel). Any thread.
    std::function<void(std::uint64_t callback_id, const std::string& payload_json)> deliver;
    // Ends the launcher with this exit code (after the installer has been started).
    std::function<void(int code)> exit;
};

// `command` is the part after "plugin:updater|" (check, download, install, download_and_install).
// The reply is answered exactly once, from any thread; the call never blocks the caller.
// Uses the built-in settings and the process's one table of update handles.
void handle_updater_call(std::string_view command, const json::Value& args, ReplySink reply,
                         UpdaterHost host);

// The same with explicit settings and table; the table must outlive the call's reply.
void handle_updater_call_with(const updater::UpdaterSettings& settings, updater::UpdateTable& table,
                              std::string_view command, const json::Value& args, ReplySink reply,
                              UpdaterHost host);

} // namespace veltrane

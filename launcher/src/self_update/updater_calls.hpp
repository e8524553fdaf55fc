#pragma once
// The page's self-update calls (check, download, install): the shell's updater service hands them
// every "plugin:updater|<command>" call that passed the window's permission check.

#include "dispatch/page_call.hpp"
#include "self_update/update_table.hpp"
#include "self_update/updater_settings.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane {

// `command` is the part after "plugin:updater|" (check, download, install, download_and_install).
// The reply is answered exactly once, from any thread; the call never blocks the caller. The app
// handle carries the progress events (`call_back`) and ends the launcher once the installer runs.
// Uses the process's one table of update handles.
void handle_updater_call(const self_update::UpdaterSettings& settings, std::string_view command,
                         const json::Value& args, ReplySink reply,
                         std::shared_ptr<const AppHandle> app);

// The same with explicit settings and table; the table must outlive the call's reply.
void handle_updater_call_with(const self_update::UpdaterSettings& settings,
                              self_update::UpdateTable& table, std::string_view command,
                              const json::Value& args, ReplySink reply,
                              std::shared_ptr<const AppHandle> app);

} // namespace veltrane

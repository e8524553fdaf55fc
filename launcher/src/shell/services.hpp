#pragma once
// The shell's services behind the "plugin:" keys, as rows of the service table. Each handler runs
// on the main thread after the permission check and answers its reply exactly once (at once or
// later, from the loop).

#include "shell/shell_state.hpp"

#include "dispatch/command_args.hpp"
#include "dispatch/command_entry.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::shell {

using ServiceHandler =
    std::function<void(Shell& shell, const json::Value& args, const ReplySink& reply)>;

struct ServiceEntry {
    std::string_view key;         // "service|command": the call's name after "plugin:"
    std::optional<Service> needs; // the service the launcher must have registered, if any
    ServiceHandler run;
};

std::vector<ServiceEntry> app_service_entries();
std::vector<ServiceEntry> event_service_entries();
std::vector<ServiceEntry> window_service_entries();
std::vector<ServiceEntry> store_service_entries();
std::vector<ServiceEntry> dialog_service_entries();
std::vector<ServiceEntry> link_service_entries();
std::vector<ServiceEntry> token_store_service_entries();
std::vector<ServiceEntry> updater_service_entries();

// Sends an event to every listener of that name in the page.
void deliver_event(Shell& shell, std::string_view event, const std::string& payload_json);
// Calls one page callback (a progress channel) with a payload.
void deliver_callback(Shell& shell, std::uint64_t callback_id, const std::string& payload_json);
// Page listeners belong to one document; a new document starts without any.
void forget_listeners(Shell& shell);

// Runs JavaScript in the page, fire and forget.
void run_page_script(Shell& shell, const std::string& script);

} // namespace veltrane::shell

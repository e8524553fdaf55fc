#pragma once
// The shell's services behind the "plugin:" keys, as rows of the service table. Each handler runs
// on the main thread after the permission check and answers its reply exactly once (at once or
// later, from the loop).

#include "shell/shell_parts.hpp"

#include "json/value.hpp"
#include "json/write.hpp"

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

// Records the primary button's presses and releases on the web view (for start_dragging).
void track_pointer(Shell& shell);
// A modal message dialog over the window, without buttons yet.
GtkWidget* make_message_dialog(GtkWindow* parent, GtkMessageType type, const std::string& title,
                               const std::string& message);
// Shows the page's alert and confirm as native message dialogs.
void install_script_dialogs(Shell& shell);

// Argument readers: the value when present with the right type.
std::optional<std::string> string_arg(const json::Value& args, std::string_view key);
std::optional<std::uint64_t> id_arg(const json::Value& args, std::string_view key);
std::optional<bool> bool_arg(const json::Value& args, std::string_view key);
CommandResult missing_arg(std::string_view key, std::string_view what);

} // namespace veltrane::shell

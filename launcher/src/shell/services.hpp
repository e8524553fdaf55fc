#pragma once
// The shell's services behind the "plugin:" keys. Each handler runs on the main thread after the
// permission check and answers its reply exactly once (at once or later, from the loop).

#include "shell/shell_state.hpp"

#include "json/value.hpp"
#include "json/write.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::shell {

void handle_app_call(Shell& shell, std::string_view command, const json::Ordered& args,
                     const ReplySink& reply);
void handle_event_call(Shell& shell, std::string_view command, const json::Ordered& args,
                       const ReplySink& reply);
void handle_window_call(Shell& shell, std::string_view command, const json::Ordered& args,
                        const ReplySink& reply);
void handle_store_call(Shell& shell, std::string_view command, const json::Ordered& args,
                       const ReplySink& reply);
void handle_dialog_call(Shell& shell, std::string_view command, const json::Ordered& args,
                        const ReplySink& reply);
void handle_link_call(Shell& shell, std::string_view command, const json::Ordered& args,
                      const ReplySink& reply);
void handle_token_store_call(Shell& shell, std::string_view command, const json::Ordered& args,
                             const ReplySink& reply);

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
std::optional<std::string> string_arg(const json::Ordered& args, std::string_view key);
std::optional<std::uint64_t> id_arg(const json::Ordered& args, std::string_view key);
std::optional<bool> bool_arg(const json::Ordered& args, std::string_view key);
CommandResult missing_arg(std::string_view key, std::string_view what);

} // namespace veltrane::shell

/*
 * Gives the app command restart_app, run in place: it calls the handle's restart, or refuses when
 * the call has no handle or no restart.
 */
#include "commands/command_entries.hpp"

namespace veltrane {

std::vector<CommandEntry> app_command_entries() {
    return {
        {"restart_app", Runs::in_place,
         [](const PageCall& call) -> CommandResult {
             if (!call.app || !call.app->restart)
                 return std::unexpected("restart_app: no application handle for this call");
             call.app->restart(); // does not return
             return reply_null();
         }},
    };
}

} // namespace veltrane

#include "commands/settings/settings_command_entries.hpp"
#include "commands/settings/settings_commands.hpp"
#include "dispatch/command_args.hpp"

namespace veltrane {

std::vector<CommandEntry> settings_command_entries() {
    return {
        {"get_settings", Runs::task,
         [](const PageCall&) { return reply_from(get_settings(), launcher_settings_to_ordered); }},
        {"save_settings", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto settings =
                 required_with<LauncherSettings>(call, "settings", [](const json::Value& v) {
                     return launcher_settings_from_json(v);
                 });
             if (!settings)
                 return std::unexpected(settings.error());
             return reply_from(save_settings(*settings));
         }},
    };
}

} // namespace veltrane

/*
 * Registers the page's two settings commands, both on the quick lane. get_settings replies with
 * the stored settings as ordered JSON. save_settings reads its settings argument through
 * launcher_settings_from_json, so members the page leaves out take their defaults, before saving.
 */
#include "commands/command_entries.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "dispatch/command_args.hpp"

namespace veltrane {

std::vector<CommandEntry> settings_command_entries() {
    return {
        {"get_settings", Runs::task,
         [](const PageCall&) { return reply_from(get_settings(), launcher_settings_to_ordered); },
         runtime::Lane::quick},
        {"save_settings", Runs::task,
         taking(
             [](const LauncherSettings& settings) { return reply_from(save_settings(settings)); },
             record_arg<LauncherSettings>(
                 "settings", [](const json::Value& v) { return launcher_settings_from_json(v); })),
         runtime::Lane::quick},
    };
}

} // namespace veltrane

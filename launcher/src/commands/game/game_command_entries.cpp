#include "commands/game/game_command_entries.hpp"
#include "commands/game/game_status.hpp"
#include "commands/game/install_path_commands.hpp"
#include "commands/game/launch_game.hpp"
#include "commands/game/uninstall.hpp"
#include "dispatch/command_args.hpp"

namespace veltrane {
namespace {

CommandResult missing_app_handle(const PageCall& call) {
    return std::unexpected(fmt::format("command {} needs the application handle", call.name));
}

} // namespace

std::vector<CommandEntry> game_command_entries() {
    return {
        {"get_game_status", Runs::task,
         [](const PageCall&) -> CommandResult {
             auto status = get_game_status();
             if (!status)
                 return std::unexpected(status.error());
             return reply_json(game_status_to_ordered(*status));
         }},
        {"launch_game", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto access = required_text(call, "accessToken");
             if (!access)
                 return std::unexpected(access.error());
             auto refresh = required_text(call, "refreshToken");
             if (!refresh)
                 return std::unexpected(refresh.error());
             return reply_from(launch_game(*access, *refresh));
         }},
        {"get_install_path", Runs::task,
         [](const PageCall&) { return reply_text(get_install_path()); }},
        {"set_install_path", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto path = required_text(call, "path");
             if (!path)
                 return std::unexpected(path.error());
             return reply_from(set_install_path(*path));
         }},
        {"uninstall_game", Runs::task,
         [](const PageCall&) { return reply_from(uninstall_game()); }},
        {"uninstall_everything", Runs::task,
         [](const PageCall& call) -> CommandResult {
             if (!call.app)
                 return missing_app_handle(call);
             return reply_from(uninstall_everything(*call.app));
         }},
    };
}

} // namespace veltrane

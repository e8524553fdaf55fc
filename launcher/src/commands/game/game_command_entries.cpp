/*
 * Builds the game area's rows of the command table, each binding a page command name to a handler
 * run as a task, some on the quick lane. Handlers take named text or u32 arguments through taking
 * and turn results into replies. The get_game_work and wait_for_game_work pair lets the page see
 * which install-folder work runs and wait on its run number for the end.
 */
#include "commands/command_entries.hpp"
#include "commands/game/game_status.hpp"
#include "commands/game/install_path_commands.hpp"
#include "commands/game/launch_game.hpp"
#include "commands/game/uninstall.hpp"
#include "commands/game_work/game_work_guard.hpp"
#include "dispatch/command_args.hpp"

namespace veltrane {
namespace {

// Used by uninstall_everything, whose call may lack the application handle it needs.
CommandResult missing_app_handle(const PageCall& call) {
    return std::unexpected(fmt::format("command {} needs the application handle", call.name));
}

// {"work": "download" | "uninstall" | "install_path" | null, "run": number | null}
json::Ordered game_work_to_ordered(const std::optional<RunningGameWork>& now) {
    json::Ordered o = json::Ordered::object();
    o["work"] = now ? json::Ordered(game_work_name(now->work)) : json::Ordered(nullptr);
    o["run"] = now ? json::Ordered(now->run) : json::Ordered(nullptr);
    return o;
}

// The ended work's answer as its own command gives it: a download its version, the others null.
CommandResult ended_work_reply(std::expected<EndedGameWork, std::string> ended) {
    // Two failure layers: the wait itself failing, and the ended work's own result failing; either
    // becomes the command's error.
    if (!ended)
        return std::unexpected(ended.error());
    if (!ended->result)
        return std::unexpected(ended->result.error());
    // Results of uninstall and install_path work are dropped so the reply matches the null their
    // own commands give.
    if (ended->work == GameWork::download)
        return reply_text(*ended->result);
    return reply_null();
}

} // namespace

std::vector<CommandEntry> game_command_entries() {
    return {
        {"get_game_status", Runs::task,
         [](const PageCall&) { return reply_from(get_game_status(), game_status_to_ordered); },
         runtime::Lane::quick},
        {"launch_game", Runs::task,
         taking([](const std::string& access,
                   const std::string& refresh) { return reply_from(launch_game(access, refresh)); },
                text_arg("accessToken"), text_arg("refreshToken"))},
        {"get_install_path", Runs::task,
         [](const PageCall&) { return reply_text(get_install_path()); }, runtime::Lane::quick},
        {"set_install_path", Runs::task,
         taking([](const std::string& path) { return reply_from(set_install_path(path)); },
                text_arg("path")),
         runtime::Lane::quick},
        {"uninstall_game", Runs::task,
         [](const PageCall&) { return reply_from(uninstall_game()); }},
        {"uninstall_everything", Runs::task,
         [](const PageCall& call) -> CommandResult {
             if (!call.app)
                 return missing_app_handle(call);
             return reply_from(uninstall_everything(*call.app));
         }},
        {"get_game_work", Runs::task,
         [](const PageCall&) { return reply_json(game_work_to_ordered(running_game_work())); },
         runtime::Lane::quick},
        {"wait_for_game_work", Runs::task,
         taking([](std::uint32_t run) { return ended_work_reply(wait_for_game_work(run)); },
                u32_arg("run"))},
    };
}

} // namespace veltrane

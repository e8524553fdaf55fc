/*
 * Carries out the two uninstall commands. Each public entry first settles the install folder, then
 * takes an uninstall lease on it, runs the removal, and hands the outcome to the lease's finish
 * before returning it. Removing the game alone deletes the install folder on the blocking pool,
 * after the running check and the safety check. Removing everything deletes each folder that
 * passes its own rule and releases the folder lock between steps. It then starts uninstall.exe
 * beside the launcher and exits. launcher_folders builds the folder set and the protected list
 * that both commands are checked against.
 */
#include "commands/game/uninstall.hpp"

#include "commands/game_work/game_work_guard.hpp"
#include "commands/install_folder/install_folder_lock.hpp"
#include "commands/install_folder/settled_install_folder.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "config/app_identity.hpp"
#include "platform/files.hpp"
#include "platform/known_folders.hpp"
#include "platform/processes.hpp"
#include "platform/remove_tree.hpp"
#include "runtime/tasks.hpp"
#include "text/path_text.hpp"

#include <exception>
#include <fmt/format.h>
#include <future>
#include <memory>

namespace veltrane {
namespace {

constexpr const char* close_the_game = "Close the game before uninstalling.";

// Runs the deletion on the blocking-work pool and waits for its result.
std::expected<void, std::string> remove_on_blocking_pool(const std::filesystem::path& dir) {
    // The promise is shared with the task, and every path through the task sets exactly one value,
    // exceptions included. That single value is what result.get() below waits on.
    auto done = std::make_shared<std::promise<std::expected<void, std::string>>>();
    auto result = done->get_future();
    auto started = runtime::try_spawn_blocking([done, dir] {
        try {
            auto removed = platform::remove_tree(dir);
            if (!removed)
                done->set_value(std::unexpected("Could not remove game files: " + removed.error()));
            else
                done->set_value({});
        } catch (const std::exception& e) {
            done->set_value(std::unexpected(std::string("Uninstall task failed: ") + e.what()));
        } catch (...) {
            done->set_value(std::unexpected(std::string("Uninstall task failed: unknown fault")));
        }
    });
    // When the task could not be spawned, the future is never filled, so the error is returned
    // without waiting on it.
    if (!started)
        return std::unexpected("Could not remove game files: " + started.error());
    // Blocks the calling thread until the task has set its value.
    return result.get();
}

std::expected<void, std::string> remove_game_files(const LauncherFolders& folders,
                                                   const RunningCheck& running) {
    // The running check comes first. A running game therefore gives this message even when the
    // folder is missing or would be refused.
    if (running())
        return std::unexpected(close_the_game);
    // A folder whose metadata cannot be read counts as already gone, so the call succeeds without
    // deleting anything.
    if (!platform::metadata_readable(folders.install_dir))
        return {};
    if (!install_dir_deletable(folders))
        return std::unexpected(
            fmt::format("Refusing to delete '{}' - it does not look like a Veltrane install "
                        "directory.",
                        path_text(folders.install_dir)));
    return remove_on_blocking_pool(folders.install_dir);
}

std::expected<void, std::string> remove_everything(const LauncherFolders& folders,
                                                   const RunningCheck& running,
                                                   const LauncherProgram& program,
                                                   GameWorkLease& lease) {
    // Checked before any deletion, so this refusal leaves every folder as it was.
    if (running())
        return std::unexpected(close_the_game);

    // The deletions report nothing: whatever cannot be removed stays as the attempt left it.
    if (platform::metadata_readable(folders.install_dir) && install_dir_deletable(folders))
        (void)platform::remove_tree(folders.install_dir);
    // The lock file lies in the launcher's data folder, deleted next.
    lease.release_folder_lock();
    if (folders.launcher_data_dir &&
        launcher_data_dir_deletable(*folders.launcher_data_dir, folders))
        (void)platform::remove_tree(*folders.launcher_data_dir);
    if (folders.app_data_dir && app_data_dir_deletable(*folders.app_data_dir, folders))
        (void)platform::remove_tree(*folders.app_data_dir);

    // These errors are returned after the folder deletions above have run. The data is gone even
    // when the launcher's uninstaller cannot be found or started.
    if (!program.executable)
        return std::unexpected("Cannot locate launcher exe: " + program.executable.error());
    if (!program.executable->has_parent_path())
        return std::unexpected("Cannot locate launcher directory.");
    auto uninstaller = program.executable->parent_path() / "uninstall.exe";
    // The uninstaller is looked for only by reading its metadata. When that fails, the message
    // points the user to the system's app settings instead.
    if (!platform::metadata_readable(uninstaller))
        return std::unexpected("Game data was removed, but the launcher's uninstall.exe was not "
                               "found. Remove the launcher via Windows Settings > Apps.");
    if (auto started = platform::start_program(uninstaller, {}); !started)
        return std::unexpected("Could not start the uninstaller: " + started.error());
    // Without an exit callback, the call returns success with the launcher still running.
    if (program.exit)
        program.exit(0);
    return {};
}

} // namespace

std::expected<void, std::string> uninstall_game_in(const LauncherFolders& folders,
                                                   const RunningCheck& running) {
    // A cut-short install left as it is would be restored into the folder after it is gone.
    if (auto settled = settle_install_folder(folders.install_dir); !settled)
        return std::unexpected(settled.error());
    auto lease = begin_install_folder_work(GameWork::uninstall, folders.install_dir);
    if (!lease)
        return std::unexpected(lease.error());
    auto r = remove_game_files(folders, running);
    // The lease receives the same outcome that is returned, whether success or refusal.
    lease->finish(r);
    return r;
}

std::expected<void, std::string> uninstall_everything_in(const LauncherFolders& folders,
                                                         const RunningCheck& running,
                                                         const LauncherProgram& program) {
    (void)settle_install_folder(folders.install_dir); // its failures go unreported, as the rest
    auto lease = begin_install_folder_work(GameWork::uninstall, folders.install_dir);
    if (!lease)
        return std::unexpected(lease.error());
    // The lease is handed down so that remove_everything can let go of the folder lock partway
    // through the deletions.
    auto r = remove_everything(folders, running, program, *lease);
    lease->finish(r);
    return r;
}

LauncherFolders launcher_folders(std::optional<std::filesystem::path> app_data_dir) {
    LauncherFolders f;
    f.install_dir = resolve_install_path();
    f.default_install_dir = default_install_path();
    auto settings_dir = settings_path().parent_path();
    // An empty parent of the settings path leaves launcher_data_dir unset. That folder is then
    // neither deleted nor added to the guarded list in install_dir_deletable.
    if (!settings_dir.empty())
        f.launcher_data_dir = settings_dir;
    f.app_data_dir = std::move(app_data_dir);
    // The home and per-user data folders are protected only when the lookup succeeds; a failed
    // lookup leaves them off the list.
    if (auto known = platform::known_folders()) {
        f.protected_dirs.push_back(known->profile);
        f.protected_dirs.push_back(known->roaming_app_data);
        f.protected_dirs.push_back(known->local_app_data);
    }
    // Protecting the launcher's own folder stops any uninstall from deleting the program folder or
    // anything above it.
    if (auto exe = platform::own_executable_path(); exe && exe->has_parent_path())
        f.protected_dirs.push_back(exe->parent_path());
    return f;
}

std::expected<void, std::string> uninstall_game() {
    // The shell's data folder is not handed to this command; it is guarded all the same.
    std::optional<std::filesystem::path> app_data;
    // When the known folders cannot be found, app_data stays empty, and no application data folder
    // is guarded or deleted.
    if (auto known = platform::known_folders())
        app_data = known->roaming_app_data / application_identifier;
    return uninstall_game_in(launcher_folders(std::move(app_data)), is_game_running);
}

std::expected<void, std::string> uninstall_everything(const AppHandle& app) {
    // A shell without an app_data_dir callback gives no application data folder.
    auto app_data = app.app_data_dir ? app.app_data_dir() : std::nullopt;
    LauncherProgram program;
    // A missing executable path is stored rather than returned. The folder deletions still run,
    // and only the uninstaller step reports the error.
    if (auto exe = platform::own_executable_path())
        program.executable = *exe;
    else
        program.executable =
            std::unexpected(std::string("the path of the running program is unavailable"));
    program.exit = app.exit;
    return uninstall_everything_in(launcher_folders(std::move(app_data)), is_game_running, program);
}

} // namespace veltrane

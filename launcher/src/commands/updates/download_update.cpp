#include "commands/updates/download_update.hpp"

#include "commands/game_builds/installed_manifest.hpp"
#include "commands/game_work/game_work_guard.hpp"
#include "commands/install_folder/install_folder_lock.hpp"
#include "commands/install_folder/install_journal.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "commands/updates/channel_pointer.hpp"
#include "commands/updates/download/download_engine.hpp"
#include "commands/updates/file_verify.hpp"
#include "commands/updates/manifest_paths.hpp"
#include "commands/updates/staged_install.hpp"
#include "commands/updates/update_plan.hpp"
#include "platform/files.hpp"
#include "platform/sha256.hpp"
#include "text/path_text.hpp"

#include <fmt/format.h>

namespace veltrane {

namespace fs = std::filesystem;

namespace {

fs::path without_trailing_separators(fs::path p) {
    p = p.lexically_normal();
    while (!p.has_filename() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

// The staging folder, emptied and marked as the launcher's own. A folder of that name that the
// launcher did not make is left alone and refused.
std::expected<void, std::string> fresh_staging_folder(const fs::path& install_dir,
                                                      const fs::path& staging) {
    auto install = without_trailing_separators(install_dir);
    if (install == without_trailing_separators(staging) ||
        install == without_trailing_separators(rollback_folder_for(install_dir)))
        return std::unexpected(
            fmt::format("Failed to create staging dir: the install folder {} may not be named "
                        "staging or rollback; choose another install folder",
                        path_text(install_dir)));
    switch (owned_folder_state(staging)) {
    case FolderState::owned:
    case FolderState::empty:
        remove_owned_folder(staging);
        break;
    case FolderState::foreign:
        return std::unexpected("Failed to create staging dir: " + foreign_folder_message(staging));
    case FolderState::absent:
    case FolderState::not_a_folder: // never deleted; creating the folder then fails
        break;
    }
    if (auto r = create_owned_folder(staging); !r)
        return std::unexpected("Failed to create staging dir: " + r.error());
    return {};
}

} // namespace

namespace {

std::expected<std::string, std::string> download_steps(const UpdateContext& context,
                                                       const std::optional<std::string>& requested,
                                                       DownloadCounters& counters,
                                                       const std::function<bool()>& game_running) {
    const std::string channel = requested.value_or("stable");
    if (game_running && game_running())
        return std::unexpected(
            "Cannot update while the game is running. Please close the game first.");
    // An install cut short last time is put right before anything else happens.
    if (auto r = recover_interrupted_install(context.install_dir); !r)
        return std::unexpected(r.error());

    auto build = fetch_channel_build(
        context.client, context.cdn_url, channel, StatusRule::ignore,
        [](const LatestInfo&) { return true; }, *context.reader);
    if (!build)
        return std::unexpected(build.error());
    auto& manifest = build->manifest;
    if (launcher_too_old(*manifest))
        return std::unexpected(fmt::format("This game version requires launcher v{} or newer. "
                                           "Please update your launcher first.",
                                           *manifest->min_launcher_version));
    // Two entries for one file would share a destination: refused before any download.
    if (auto r = check_manifest_file_set(*manifest); !r)
        return std::unexpected(r.error());

    auto installed = read_installed_manifest(context.install_dir, *context.reader);
    const auto& install_dir = context.install_dir;
    auto plan = plan_update_files(*manifest, installed);
    auto staging = staging_folder_for(install_dir);
    auto base_url = fmt::format("{}/{}/{}", context.cdn_url, channel, manifest->version);
    std::vector<DownloadJob> jobs;
    jobs.reserve(plan.size());
    for (const auto& file : plan)
        jobs.push_back({base_url, file, staging});
    // An address that cannot be asked for fails the run before any file has come.
    if (auto r = check_download_addresses(jobs); !r)
        return std::unexpected("Download error: " + r.error());
    // A folder of the player's in the way is found before anything is downloaded.
    std::vector<std::string> paths;
    for (const auto& file : manifest->files)
        paths.push_back(file.path);
    if (auto r = check_folders_giving_way(install_dir, paths, installed); !r)
        return std::unexpected(r.error());
    if (auto r = platform::create_directories(install_dir); !r)
        return std::unexpected("Failed to create install dir: " + r.error());
    if (auto r = fresh_staging_folder(install_dir, staging); !r)
        return std::unexpected(r.error());

    auto totals = plan_totals(plan);
    counters.total_bytes.store(totals.bytes);
    counters.downloaded_bytes.store(0);
    counters.files_total.store(totals.count);
    counters.files_done.store(0);

    // A run that fails before the install keeps nothing it downloaded: the next run fetches
    // every file again, and a wrong or oversized file does not sit on the player's disk.
    auto discard_staging = [&](std::string error) {
        remove_owned_folder(staging);
        return std::unexpected(std::move(error));
    };
    auto digests = download_all(context.client, jobs, counters);
    if (!digests)
        return discard_staging(digests.error());

    // Each file was hashed as its final bytes were written; checked here in plan order.
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (auto r = check_sha256(staging / path_from_text(plan[i].path), plan[i].hash_sha256,
                                  (*digests)[i]);
            !r)
            return discard_staging(r.error());

    // installed_manifest.json is written as the install's last step, before its backups go.
    auto text = build_manifest_to_json(*manifest);
    InstallCommit commit{[&] { return write_installed_manifest(install_dir, text); },
                         platform::sha256_hex(text)};
    if (auto r = install_staged_files(*manifest, staging, install_dir, installed, commit); !r)
        return std::unexpected(r.error());

    remove_owned_folder(staging);
    return manifest->version;
}

} // namespace

std::expected<std::string, std::string>
run_download_update(const UpdateContext& context, const std::optional<std::string>& requested,
                    DownloadCounters& counters, const std::function<bool()>& game_running) {
    // Two runs would share the staging folder and the counters: one at a time, and no other
    // launcher process at the folder meanwhile.
    auto lease = begin_install_folder_work(GameWork::download, context.install_dir);
    if (!lease)
        return std::unexpected(lease.error());
    auto result = download_steps(context, requested, counters, game_running);
    lease->finish(result);
    return result;
}

} // namespace veltrane

#include "commands/updates/staged_install.hpp"

#include "commands/game_work/game_running.hpp"

#include "commands/install_folder/install_journal.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "commands/updates/manifest_paths.hpp"
#include "platform/file_identity.hpp"
#include "platform/files.hpp"
#include "text/path_text.hpp"

#include <cstdio>
#include <fmt/format.h>
#include <unordered_set>

namespace veltrane {

namespace fs = std::filesystem;

std::expected<void, std::string> list_files_recursive(const fs::path& dir,
                                                      std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return std::unexpected(
            fmt::format("Read dir error {}: {}", path_text(dir), platform::system_message(ec)));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return std::unexpected("Dir entry error: " + platform::system_message(ec));
        auto path = dir / it->path().filename();
        if (platform::is_folder(path)) {
            if (auto r = list_files_recursive(path, out); !r)
                return r;
        } else {
            out.push_back(std::move(path));
        }
    }
    if (ec)
        return std::unexpected("Dir entry error: " + platform::system_message(ec));
    return {};
}

namespace {

// Whether `path` stays inside `root` once links and dot segments are resolved.
bool lies_within(const fs::path& root, const fs::path& path) {
    auto resolved_root = platform::resolved_path(root);
    auto resolved = platform::resolved_path(path);
    if (!resolved_root || !resolved)
        return false;
    const fs::path &r = *resolved_root, &p = *resolved;
    auto [ri, pi] = std::mismatch(r.begin(), r.end(), p.begin(), p.end());
    return ri == r.end() || (std::next(ri) == r.end() && ri->empty()); // "root/" ends empty
}

// A path from installed_manifest.json that the obsolete-file step may touch: relative, not
// climbing, not one of the launcher's own names, and inside the install folder after links.
bool confined(const fs::path& install_dir, const std::string& path) {
    if (path.empty() || !validate_manifest_path(path) || is_reserved_path(path))
        return false;
    auto target = install_dir / path_from_text(path);
    return lies_within(install_dir, target.parent_path()) && target.has_filename();
}

struct Plan {
    InstallJournal journal;
    std::vector<fs::path> staged; // full paths in the staging folder, listing order
};

// Folders between the install folder and the file `rel` that the install must create, outermost
// first. A file of the old build where one of them goes is moved aside first, like a replaced file.
void note_folders(const fs::path& install_dir, const fs::path& rel, Plan& plan,
                  std::unordered_set<std::string>& known) {
    fs::path partial;
    for (const auto& part : rel.parent_path()) {
        partial /= part;
        auto text = path_text(partial);
        if (known.contains(text))
            continue;
        auto path = install_dir / partial;
        if (platform::is_folder(path))
            continue;
        known.insert(text);
        if (platform::entry_exists(path))
            plan.journal.entries.push_back({std::string(to_folder_kind), text});
        plan.journal.created_folders.push_back(text);
    }
}

// Whether every file below the folder `dir` is one the old build lists (by `manifest_path_key`).
bool holds_only_listed(const fs::path& install_dir, const fs::path& dir,
                       const std::unordered_set<std::string>& listed) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (platform::entry_kind(it->path()) == platform::EntryKind::folder)
            continue;
        if (!listed.contains(
                manifest_path_key(path_text(it->path().lexically_relative(install_dir)))))
            return false;
    }
    return !ec;
}

// Decides every move of the staged files before the first one, so that the journal on disk
// covers them all.
std::expected<Plan, std::string> plan_staged(const fs::path& staging_dir,
                                             const fs::path& install_dir) {
    Plan plan;
    plan.journal.install_dir = path_text(install_dir);
    std::vector<fs::path> listed;
    if (auto r = list_files_recursive(staging_dir, listed); !r)
        return std::unexpected(r.error());
    std::unordered_set<std::string> known_folders;
    for (auto& file : listed) {
        auto rel = file.lexically_relative(staging_dir);
        if (rel.empty() || *rel.begin() == "..")
            return std::unexpected("Path error: " + path_text(file) + " is outside " +
                                   path_text(staging_dir));
        if (rel == fs::path(owned_folder_marker))
            continue;
        note_folders(install_dir, rel, plan, known_folders);
        bool present = platform::entry_exists(install_dir / rel);
        plan.journal.entries.push_back({present ? "replace" : "add", path_text(rel)});
        plan.staged.push_back(std::move(file));
    }
    return plan;
}

// Removes the folders that held `rel` and nothing else any more, innermost first, up to the
// install folder. A folder that holds anything stays, and so do the folders around it.
void remove_emptied_folders(const fs::path& install_dir, const fs::path& rel) {
    for (auto dir = rel.parent_path(); !dir.empty(); dir = dir.parent_path())
        if (!platform::remove_empty_folder(install_dir / dir))
            return;
}

// Obsolete files, decided once the staged files are in place. One file may go by several names
// (letter case, separators): every file the new build names is recognised by its identity, and
// nothing is moved twice.
std::vector<JournalEntry> plan_obsolete(const BuildManifest& manifest, const fs::path& install_dir,
                                        const BuildManifest& installed) {
    std::unordered_set<std::string_view> new_paths;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> keep;
    for (const auto& f : manifest.files) {
        new_paths.insert(f.path);
        if (auto id = platform::file_identity(install_dir / path_from_text(f.path)))
            keep.insert(*id);
    }
    std::vector<JournalEntry> entries;
    std::unordered_set<platform::FileIdentity, platform::FileIdentityHash> moving;
    for (const auto& f : installed.files) {
        if (new_paths.contains(f.path) || !confined(install_dir, f.path))
            continue;
        auto target = install_dir / path_from_text(f.path);
        // A folder there now holds files of the new build (its old file was moved aside).
        if (!platform::entry_exists(target) || platform::is_folder(target))
            continue;
        if (auto id = platform::file_identity(target)) {
            if (keep.contains(*id) || !moving.insert(*id).second)
                continue;
        }
        entries.push_back({"obsolete", f.path});
    }
    return entries;
}

// Runs the journal's entries from `first` on; staged files are taken in order from `plan.staged`.
std::expected<void, std::string> run_moves(const Plan& plan, std::size_t first,
                                           const fs::path& install_dir,
                                           const fs::path& rollback_dir) {
    std::size_t staged_index = 0;
    for (std::size_t i = first; i < plan.journal.entries.size(); ++i) {
        const auto& entry = plan.journal.entries[i];
        auto rel = path_from_text(entry.path);
        auto target = install_dir / rel;
        auto backup = rollback_dir / rel;
        if (entry.kind == "obsolete") {
            (void)platform::create_directories(backup.parent_path());
            if (auto r = platform::move_entry(target, backup); !r)
                return std::unexpected("Remove-backup failed: " + r.error());
            remove_emptied_folders(install_dir, rel);
            continue;
        }
        if (entry.kind == to_folder_kind) { // a file where the new build needs a folder
            if (auto r = platform::create_directories(backup.parent_path()); !r)
                return std::unexpected("Rollback dir error: " + r.error());
            if (auto r = platform::move_entry(target, backup); !r)
                return std::unexpected(
                    fmt::format("Backup failed for {}: {}", entry.path, r.error()));
            continue;
        }
        const auto& staged = plan.staged[staged_index++];
        if (auto r = platform::create_directories(target.parent_path()); !r)
            return std::unexpected(fmt::format("Failed to create dir {}: {}",
                                               path_text(target.parent_path()), r.error()));
        if (entry.kind == "replace") {
            if (auto r = platform::create_directories(backup.parent_path()); !r)
                return std::unexpected("Rollback dir error: " + r.error());
            if (auto r = platform::move_entry(target, backup); !r)
                return std::unexpected(
                    fmt::format("Backup failed for {}: {}", entry.path, r.error()));
        }
        // Staging lies beside the install folder: normally one rename; a copy across file
        // systems leaves the staged file where it is.
        if (auto r = platform::move_or_copy_file(staged, target); !r)
            return std::unexpected(fmt::format("Install failed for {}: {}", entry.path, r.error()));
        // Downloads carry no file modes: the game's program must be runnable where that matters.
        if (entry.path == game_executable_name)
            if (auto r = platform::mark_executable(target); !r)
                return std::unexpected(
                    fmt::format("Install failed for {}: {}", entry.path, r.error()));
    }
    return {};
}

std::expected<void, std::string> roll_back(const std::string& error, const InstallJournal& journal,
                                           const fs::path& rollback_dir) {
    std::fprintf(stderr, "Update failed, rolling back: %s\n", error.c_str());
    if (auto r = restore_from_journal(journal, rollback_dir); !r)
        // The backups stay with the journal: the next run tries again; nothing is lost.
        return std::unexpected(fmt::format(
            "Update failed and could not be fully rolled back: {}; {}", error, r.error()));
    (void)remove_install_journal(rollback_dir);
    remove_owned_folder(rollback_dir);
    return std::unexpected("Update failed and was rolled back: " + error);
}

} // namespace

std::expected<void, std::string>
check_folders_giving_way(const fs::path& install_dir, const std::vector<std::string>& paths,
                         const std::optional<BuildManifest>& installed) {
    std::unordered_set<std::string> listed;
    if (installed)
        for (const auto& f : installed->files)
            listed.insert(manifest_path_key(f.path));
    for (const auto& path : paths) {
        // In the system's own form, whichever list of paths the check is given.
        auto target = (install_dir / path_from_text(path)).make_preferred();
        if (platform::entry_kind(target) != platform::EntryKind::folder ||
            holds_only_listed(install_dir, target, listed))
            continue;
        return std::unexpected(
            fmt::format("Update failed: the new build puts a file where the folder {} is, and "
                        "that folder holds files that are not part of the game. Move your files "
                        "out of it, then update again.",
                        path_text(target)));
    }
    return {};
}

std::expected<void, std::string> install_staged_files(const BuildManifest& manifest,
                                                      const fs::path& staging_dir,
                                                      const fs::path& install_dir,
                                                      const std::optional<BuildManifest>& installed,
                                                      const std::optional<InstallCommit>& commit) {
    auto rollback_dir = rollback_folder_for(install_dir);
    // A leftover of the launcher's own is put right first; one of the player's is never touched.
    if (auto r = recover_interrupted_install(install_dir); !r)
        return r;
    if (auto r = create_owned_folder(rollback_dir); !r)
        return std::unexpected("Failed to create rollback dir: " + r.error());

    auto plan = plan_staged(staging_dir, install_dir);
    if (!plan) { // nothing has moved yet
        std::fprintf(stderr, "Update failed, rolling back: %s\n", plan.error().c_str());
        remove_owned_folder(rollback_dir);
        return std::unexpected("Update failed and was rolled back: " + plan.error());
    }
    std::vector<std::string> replaced;
    for (const auto& entry : plan->journal.entries)
        if (entry.kind == "replace")
            replaced.push_back(entry.path);
    if (auto r = check_folders_giving_way(install_dir, replaced, installed); !r) {
        remove_owned_folder(rollback_dir); // nothing has moved
        return r;
    }
    if (commit)
        plan->journal.committed_sha256 = commit->sha256;
    if (auto r = write_install_journal(rollback_dir, plan->journal); !r) {
        remove_owned_folder(rollback_dir);
        return std::unexpected("Failed to create rollback dir: " + r.error());
    }

    if (auto r = run_moves(*plan, 0, install_dir, rollback_dir); !r)
        return roll_back(r.error(), plan->journal, rollback_dir);

    if (installed) {
        auto obsolete = plan_obsolete(manifest, install_dir, *installed);
        if (!obsolete.empty()) {
            auto first = plan->journal.entries.size();
            plan->journal.entries.insert(plan->journal.entries.end(), obsolete.begin(),
                                         obsolete.end());
            if (auto r = write_install_journal(rollback_dir, plan->journal); !r)
                return roll_back("Remove-backup failed: " + r.error(), plan->journal, rollback_dir);
            if (auto r = run_moves(*plan, first, install_dir, rollback_dir); !r)
                return roll_back(r.error(), plan->journal, rollback_dir);
        }
    }
    if (commit)
        if (auto r = commit->write(); !r)
            return roll_back(r.error(), plan->journal, rollback_dir);

    // Done: the journal goes first, so that a cut-short clean-up never restores anything.
    (void)remove_install_journal(rollback_dir);
    remove_owned_folder(rollback_dir);
    return {};
}

} // namespace veltrane

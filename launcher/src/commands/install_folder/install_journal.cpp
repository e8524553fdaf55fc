#include "commands/install_folder/install_journal.hpp"

#include "commands/game_builds/installed_manifest.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "platform/file_identity.hpp"
#include "platform/files.hpp"
#include "platform/remove_tree.hpp"
#include "platform/sha256.hpp"
#include "text/path_text.hpp"
#include "json/record.hpp"

#include <fmt/format.h>

namespace veltrane {

namespace fs = std::filesystem;

const json::Record<JournalEntry>& record_of(std::type_identity<JournalEntry>) {
    static const json::Record<JournalEntry> r{
        "struct JournalEntry",
        {json::field("kind", &JournalEntry::kind), json::field("path", &JournalEntry::path)}};
    return r;
}

namespace {

const json::Record<InstallJournal>& journal_record() {
    static const json::Record<InstallJournal> r{
        "struct InstallJournal",
        {json::field("install_dir", &InstallJournal::install_dir),
         json::field("committed_sha256", &InstallJournal::committed_sha256),
         json::field("created_folders", &InstallJournal::created_folders),
         json::field("entries", &InstallJournal::entries)}};
    return r;
}

json::Ordered journal_to_ordered(const InstallJournal& j) {
    json::Ordered entries = json::Ordered::array();
    for (const auto& e : j.entries) {
        json::Ordered o = json::Ordered::object();
        o["kind"] = e.kind;
        o["path"] = e.path;
        entries.push_back(std::move(o));
    }
    json::Ordered o = json::Ordered::object();
    o["install_dir"] = j.install_dir;
    o["committed_sha256"] = j.committed_sha256;
    o["created_folders"] = j.created_folders;
    o["entries"] = std::move(entries);
    return o;
}

bool moved_aside(const JournalEntry& e) {
    return e.kind == "replace" || e.kind == "obsolete" || e.kind == to_folder_kind;
}

// Removes the folder `dir` when it holds nothing but folders; true when nothing is left there.
bool remove_empty_tree(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (platform::entry_kind(it->path()) != platform::EntryKind::folder ||
            !remove_empty_tree(it->path()))
            return false;
    return !ec && platform::remove_empty_folder(dir);
}

// Puts one backup back over its target, replacing what the install put there: a new file where
// an old folder stood, or the folders it made where an old file stood (a folder that holds a file
// stays, and the backup with it).
std::expected<void, std::string> put_back(const fs::path& backup, const fs::path& target) {
    (void)platform::create_directories(target.parent_path());
    auto target_kind = platform::entry_kind(target);
    bool backup_folder = platform::entry_kind(backup) == platform::EntryKind::folder;
    if (target_kind == platform::EntryKind::folder) {
        // A folder backed up across file systems is copied before it is removed: what is left
        // of it at its place is part of the whole copy in the backup.
        if (backup_folder)
            (void)platform::remove_tree(target);
        else
            (void)remove_empty_tree(target);
    } else if (target_kind != platform::EntryKind::none && backup_folder) {
        std::error_code ec;
        fs::remove(target, ec);
    }
    return platform::move_entry(backup, target);
}

} // namespace

std::expected<void, std::string> write_install_journal(const fs::path& rollback_dir,
                                                       const InstallJournal& journal) {
    auto temp = rollback_dir / install_journal_temp_name;
    if (auto r = platform::write_file(temp, json::write_compact(journal_to_ordered(journal))); !r)
        return r;
    if (auto r = platform::rename_replace(temp, rollback_dir / install_journal_name); !r)
        return r;
    return platform::sync_folder(rollback_dir);
}

std::expected<std::optional<InstallJournal>, std::string>
read_install_journal(const fs::path& rollback_dir) {
    auto file = rollback_dir / install_journal_name;
    if (platform::entry_kind(file) == platform::EntryKind::none)
        return std::optional<InstallJournal>{};
    auto text = platform::read_file(file);
    if (!text)
        return std::unexpected(text.error());
    auto journal = json::read_record_text(*text, journal_record());
    if (!journal)
        return std::unexpected(journal.error());
    return std::optional<InstallJournal>{std::move(*journal)};
}

std::expected<void, std::string> remove_install_journal(const fs::path& rollback_dir) {
    std::error_code ec;
    fs::remove(rollback_dir / install_journal_name, ec);
    if (ec)
        return std::unexpected(platform::system_message(ec));
    return platform::sync_folder(rollback_dir);
}

bool journal_committed(const InstallJournal& journal) {
    if (journal.committed_sha256.empty())
        return false;
    auto text = read_installed_manifest_text(path_from_text(journal.install_dir));
    return text && platform::sha256_hex(*text) == journal.committed_sha256;
}

std::expected<void, std::string> restore_from_journal(const InstallJournal& journal,
                                                      const fs::path& rollback_dir) {
    auto install = path_from_text(journal.install_dir);
    auto staging = staging_folder_for(install);
    // Moved-in files go back to staging only while it is still the launcher's own folder.
    bool to_staging = owned_folder_state(staging) == FolderState::owned;
    // A staged file that is no longer in staging was moved in whole (a rename never leaves half a
    // file; a copy leaves the source): it goes back. Anything else this install put there goes.
    auto take_back = [&](const fs::path& rel, const fs::path& target) {
        if (platform::entry_kind(target) != platform::EntryKind::file)
            return;
        auto staged = staging / rel;
        if (to_staging && platform::entry_kind(staged) == platform::EntryKind::none &&
            platform::create_directories(staged.parent_path()) &&
            platform::move_entry(target, staged))
            return;
        std::error_code ec;
        fs::remove(target, ec);
    };
    std::vector<std::string> kept;
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
        auto rel = path_from_text(it->path);
        auto target = install / rel;
        if (moved_aside(*it)) {
            auto backup = rollback_dir / rel;
            if (platform::entry_kind(backup) == platform::EntryKind::none)
                continue; // never moved, or already back
            if (it->kind == "replace")
                take_back(rel, target);
            if (auto r = put_back(backup, target); !r)
                kept.push_back(fmt::format("{} ({})", it->path, r.error()));
        } else {
            take_back(rel, target); // a file this install added
        }
    }
    for (auto it = journal.created_folders.rbegin(); it != journal.created_folders.rend(); ++it)
        (void)platform::remove_empty_folder(install / path_from_text(*it));
    std::error_code ec;
    fs::remove(install / installed_manifest_temp_name, ec);
    if (!kept.empty())
        return std::unexpected(fmt::format("{} could not be put back from {}",
                                           fmt::join(kept, ", "), path_text(rollback_dir)));
    return {};
}

std::expected<void, std::string> recover_interrupted_install(const fs::path& install_dir) {
    auto rollback = rollback_folder_for(install_dir);
    switch (owned_folder_state(rollback)) {
    case FolderState::absent:
        return {};
    case FolderState::empty:
        (void)platform::remove_empty_folder(rollback);
        return {};
    case FolderState::not_a_folder: // creating the folder fails with the system's own message
        if (auto r = platform::create_directories(rollback); !r)
            return std::unexpected("Failed to create rollback dir: " + r.error());
        return {};
    case FolderState::foreign:
        return std::unexpected("Failed to create rollback dir: " +
                               foreign_folder_message(rollback));
    case FolderState::owned:
        break;
    }
    auto journal = read_install_journal(rollback);
    if (!journal)
        return std::unexpected(
            fmt::format("Failed to restore the previous installation: the install journal in {} "
                        "cannot be read ({}); nothing was deleted",
                        path_text(rollback), journal.error()));
    if (*journal && !journal_committed(**journal)) {
        if (auto r = restore_from_journal(**journal, rollback); !r)
            return std::unexpected("Failed to restore the previous installation: " + r.error());
    }
    if (*journal)
        (void)remove_install_journal(rollback);
    remove_owned_folder(rollback);
    return {};
}

} // namespace veltrane

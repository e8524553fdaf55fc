#pragma once
// The install journal: written into the launcher's own rollback folder before an install moves
// anything, it lists every move the install is about to make. A run cut short (process killed,
// power lost) leaves it behind, and the next run puts every moved file back from it before
// going on, unless the new build's installed_manifest.json had already been written.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// "to_folder": a file moved into the rollback folder so that a folder of the new build can take
// its place. Journals written before it know only the three other kinds.
inline constexpr std::string_view to_folder_kind = "to_folder";

struct JournalEntry {
    std::string kind; // "replace", "obsolete", to_folder_kind: moved into the rollback folder;
                      // "add": a new file
    std::string path; // relative to the install folder (and to the rollback folder)
};

struct InstallJournal {
    std::string install_dir;      // the folder the files were moved out of
    std::string committed_sha256; // SHA-256 of the installed_manifest.json that ends the install
    std::vector<std::string> created_folders; // relative, outermost first
    std::vector<JournalEntry> entries;        // in the order of the moves
};

// Written through a temporary file and a rename, flushed to the device.
std::expected<void, std::string> write_install_journal(const std::filesystem::path& rollback_dir,
                                                       const InstallJournal& journal);
// None when there is no journal; an error when one is there but cannot be read.
std::expected<std::optional<InstallJournal>, std::string>
read_install_journal(const std::filesystem::path& rollback_dir);
std::expected<void, std::string> remove_install_journal(const std::filesystem::path& rollback_dir);

// Undoes the journal's moves, last first: each staged file that was moved in goes back to the
// staging folder (what else the install put there is removed), each backup that is still in the
// rollback folder goes back over its target, then the folders the install created (when empty).
// Fails, naming what stayed in the rollback folder, when a backup cannot be put back.
std::expected<void, std::string> restore_from_journal(const InstallJournal& journal,
                                                      const std::filesystem::path& rollback_dir);

// Whether the install had reached its end: installed_manifest.json is the one it wrote.
bool journal_committed(const InstallJournal& journal);

// Run before every update: puts back what a cut-short install moved (or drops the backups of
// one that had finished), and clears the launcher's own leftover rollback folder. A rollback
// folder that the launcher did not make is refused, and nothing is deleted.
std::expected<void, std::string>
recover_interrupted_install(const std::filesystem::path& install_dir);

} // namespace veltrane

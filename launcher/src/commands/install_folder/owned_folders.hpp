#pragma once
// The launcher's own work folders beside the install folder (staging, rollback). Each carries a
// marker file; a folder of that name without the marker belongs to the player and is never
// deleted.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

inline constexpr std::string_view owned_folder_marker = ".kess-launcher-owned";
inline constexpr std::string_view download_temp_suffix = ".kess-dl";
// In the rollback folder: what an install is about to move, so that a cut-short run is undone.
inline constexpr std::string_view install_journal_name = ".kess-install-journal";
inline constexpr std::string_view install_journal_temp_name = ".kess-install-journal.tmp";

// `name` in the parent folder of the install folder; inside the install folder when it has no
// parent (a root).
std::filesystem::path sibling_folder(const std::filesystem::path& install_dir,
                                     std::string_view name);
std::filesystem::path staging_folder_for(const std::filesystem::path& install_dir);
std::filesystem::path rollback_folder_for(const std::filesystem::path& install_dir);

enum class FolderState {
    absent,
    owned,       // a folder with the launcher's marker
    empty,       // a folder without the marker that holds nothing: safe to remove
    foreign,     // a folder (or a link) that the launcher did not make
    not_a_folder // a file or anything else that is no folder
};
FolderState owned_folder_state(const std::filesystem::path& dir);

// The refusal for a folder that the launcher did not make.
std::string foreign_folder_message(const std::filesystem::path& dir);

// Deletes an owned or empty folder with its contents, ignoring failures. Anything else stays.
void remove_owned_folder(const std::filesystem::path& dir);

// Makes the folder (with missing parents) and its marker; fails with the system's message.
std::expected<void, std::string> create_owned_folder(const std::filesystem::path& dir);

} // namespace veltrane

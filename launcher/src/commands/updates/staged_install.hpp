#pragma once
// Installing the staged files of a new build: each staged file is moved into the install folder
// (copied only across file systems); every file it replaces, and every file the new build no
// longer lists, is first moved into the rollback folder. At the first failure everything is put
// back, and the staged files that were moved in go back to the staging folder.

#include "commands/game_builds/build_documents.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {

// Appends the full path of every file below `dir` (pre-order, in listing order; folders are
// descended into, links followed, and not listed). Errors: "Read dir error {}: {}",
// "Dir entry error: {}".
std::expected<void, std::string> list_files_recursive(const std::filesystem::path& dir,
                                                      std::vector<std::filesystem::path>& out);

// Where a file of the new build (`paths`, relative) would take the place of a folder in the
// install, that folder may hold only files the old build lists: it is then replaced whole.
// Anything else in it is the player's: the update must change nothing and fail, naming the
// folder.
std::expected<void, std::string>
check_folders_giving_way(const std::filesystem::path& install_dir,
                         const std::vector<std::string>& paths,
                         const std::optional<BuildManifest>& installed);

// Runs after every file is in place and before the backups are dropped; its failure rolls the
// install back. download_update writes installed_manifest.json here.
struct InstallCommit {
    std::function<std::expected<void, std::string>()> write;
    std::string sha256; // of what `write` puts into installed_manifest.json
};

// Errors: "Failed to create rollback dir: {}" and the refusal of check_folders_giving_way
// (nothing moved), or
// "Update failed and was rolled back: {}" around the failing step's text (after the line
// "Update failed, rolling back: {}" on standard error).
std::expected<void, std::string>
install_staged_files(const BuildManifest& manifest, const std::filesystem::path& staging_dir,
                     const std::filesystem::path& install_dir,
                     const std::optional<BuildManifest>& installed,
                     const std::optional<InstallCommit>& commit = std::nullopt);

} // namespace veltrane

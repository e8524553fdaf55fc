#pragma once
// installed_manifest.json in the install folder: the manifest of the build installed last.

#include "commands/game_builds/build_documents.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

inline constexpr std::string_view installed_manifest_name = "installed_manifest.json";
// Written first and renamed over installed_manifest.json, so the record is never half-written.
inline constexpr std::string_view installed_manifest_temp_name = "installed_manifest.tmp";

std::filesystem::path installed_manifest_path(const std::filesystem::path& install_dir);
// In the install folder of the settings (resolve_install_path).
std::filesystem::path installed_manifest_path();

// The bytes of installed_manifest.json: the one read of the file, shared by the record reader
// below, the game status's version and the install journal's commit test.
std::expected<std::string, std::string>
read_installed_manifest_text(const std::filesystem::path& install_dir);

// Absent when the file is missing, unreadable, not UTF-8 or not a valid BuildManifest.
std::optional<BuildManifest> read_installed_manifest(const std::filesystem::path& install_dir,
                                                     json::Parser& reader);
std::optional<BuildManifest> read_installed_manifest(const std::filesystem::path& install_dir);
std::optional<BuildManifest> read_installed_manifest();

// Replaces installed_manifest.json with `text` through installed_manifest.tmp and a rename.
// Fails with "Failed to save manifest: " and the system's message; the old file then stays.
std::expected<void, std::string> write_installed_manifest(const std::filesystem::path& install_dir,
                                                          std::string_view text);

} // namespace veltrane

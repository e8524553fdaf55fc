#pragma once
// Rules for the file paths that a build manifest names.

#include "commands/game_builds/build_documents.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

// Refuses a path that climbs (".."), is absolute, names a drive, holds a control character (a NUL
// above all) or names a Windows device (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension and
// in any case) in one of its segments; the empty path passes. The message shows the path with its
// control characters written as \u00XX.
std::expected<void, std::string> validate_manifest_path(std::string_view path);

// The path as the messages show it: control characters written as \u00XX.
std::string printable_manifest_path(std::string_view path);

// The form under which the game's file system (Windows: "/" and "\" alike, letter case
// ignored, empty and "." segments and trailing dots and blanks of a name dropped) knows a path:
// two paths with one key name one file.
std::string manifest_path_key(std::string_view path);

// Names that the launcher keeps for itself in the install, staging and rollback folders.
bool is_reserved_path(std::string_view path);

// Before anything is downloaded: every path must name a file, none may be reserved, and no two
// may name one file or one be the other's folder.
std::expected<void, std::string> check_manifest_file_set(const BuildManifest& manifest);

} // namespace veltrane

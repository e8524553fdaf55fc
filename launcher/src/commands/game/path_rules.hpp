#pragma once
// The rules a folder text must pass: what counts as absolute, which system folders are refused, and
// whether a path looks like the game's. The Windows rules are plain text rules, built everywhere.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

// Unicode lower-casing, one character at a time; bytes that are not UTF-8 become U+FFFD.
std::string lower_case(std::string_view text);

// A drive letter, ":" and "\" or "/"; or two separators at the start (a share, an extended-length
// or device path).
bool is_windows_absolute_path(std::string_view text);

// The lower-cased text begins with "c:\windows" or "c:\program files" (no separator needed after).
bool is_windows_system_folder(std::string_view text);

// The rule of this platform for a new install folder: refused with the message the page shows.
std::expected<void, std::string> check_install_path_text(std::string_view text);

// The lower-cased path text contains "veltrane" or "kess".
bool looks_like_game_folder(const std::filesystem::path& path);

} // namespace veltrane

#pragma once
// Paths as UTF-8 text and back. On Windows the conversion goes through UTF-16, never the ANSI code
// page; elsewhere paths are bytes, and bytes that are not UTF-8 become U+FFFD in the text.

#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_from_text(std::string_view text);

// Whether the text holds a control character (U+0000 to U+001F or U+007F): a NUL would end the
// name at the system call, and none of them belongs in a file name.
bool holds_control_character(std::string_view text);

} // namespace veltrane

#pragma once
// The page's commands that report and change the install folder (the settings' install_path).

#include <expected>
#include <string>

namespace veltrane {

// The install folder as text. Never fails.
std::string get_install_path();

// Stores `path` as the settings file's install_path, keeping every other member of the file.
// Moves nothing and creates no install folder.
std::expected<void, std::string> set_install_path(const std::string& path);

} // namespace veltrane

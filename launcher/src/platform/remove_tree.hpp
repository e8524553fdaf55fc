#pragma once
// Deleting a folder with everything in it.

#include <expected>
#include <filesystem>
#include <string>

namespace veltrane::platform {

// Deletes `path` and, when it is a folder, everything inside it. Symbolic links are removed, never
// followed, so nothing outside `path` is touched. Fails with the system's message; whatever was
// deleted before the failure stays deleted.
std::expected<void, std::string> remove_tree(const std::filesystem::path& path);

} // namespace veltrane::platform

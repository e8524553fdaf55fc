#pragma once
// The file a package is downloaded into: a folder of its own that only the user can enter, and a
// file created there exclusively, readable and writable by its owner only.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane::platform {

// A new, uniquely named folder under `root` (the system's temporary folder when empty).
std::expected<std::filesystem::path, std::string>
make_private_folder(const std::filesystem::path& root);

struct PackageFile {
    std::intptr_t handle = -1; // the system's descriptor or handle
};

// Creates `file`; fails when it already exists.
std::expected<PackageFile, std::string> create_package_file(const std::filesystem::path& file);

std::expected<void, std::string> write_package_bytes(PackageFile& file, std::string_view bytes);

// Flushes the file to the device and closes it; closing happens even when the flush fails.
std::expected<void, std::string> close_package_file(PackageFile& file);

} // namespace veltrane::platform

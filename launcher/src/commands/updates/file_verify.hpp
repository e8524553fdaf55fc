#pragma once
// Checking a staged file against the SHA-256 that the manifest gives for it.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

// Compares the digest taken while the file was written (64 lower-case hexadecimal digits) with
// `expected` byte for byte: "Hash mismatch for {}: expected {}, got {}".
std::expected<void, std::string> check_sha256(const std::filesystem::path& file,
                                              std::string_view expected, std::string_view digest);

} // namespace veltrane

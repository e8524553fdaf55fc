#pragma once
// Streaming zstd decompression of a downloaded file into its destination.

#include <atomic>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

// Decodes `compressed` into `destination` through an input buffer of ZSTD_DStreamInSize()
// bytes; `name` is the file's manifest path for the messages. The compressed file is deleted
// afterwards, on success and failure alike. Errors: "Open compressed error: {}",
// "Zstd decoder error for {}: {}", "Output create error for {}: {}",
// "Decompress error for {}: {}". When `cancel` turns true the work stops early with
// "Decompress error for {}: cancelled".
std::expected<void, std::string> decompress_zstd_file(const std::filesystem::path& compressed,
                                                      const std::filesystem::path& destination,
                                                      std::string_view name,
                                                      const std::atomic<bool>* cancel = nullptr);

} // namespace veltrane

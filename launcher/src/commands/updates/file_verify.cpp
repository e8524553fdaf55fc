/*
 * Reports whether the digest taken while writing matches the expected one; the comparison is
 * exact, so an upper-case expected value never matches.
 */
#include "commands/updates/file_verify.hpp"

#include "text/path_text.hpp"

#include <fmt/format.h>

namespace veltrane {

std::expected<void, std::string> check_sha256(const std::filesystem::path& file,
                                              std::string_view expected, std::string_view digest) {
    if (digest != expected)
        return std::unexpected(fmt::format("Hash mismatch for {}: expected {}, got {}",
                                           path_text(file), expected, digest));
    return {};
}

} // namespace veltrane

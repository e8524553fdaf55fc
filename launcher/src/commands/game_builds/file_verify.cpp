/*
 * Checks a file against an expected SHA-256 text. verify_file_sha256 streams the file through the
 * hash in fixed pieces, and check_sha256 compares a digest already in hand, so a digest computed
 * elsewhere, such as while writing, can be checked without a second read.
 */
#include "commands/game_builds/file_verify.hpp"

#include "platform/file_stream.hpp"
#include "platform/sha256.hpp"
#include "text/path_text.hpp"

#include <fmt/format.h>
#include <memory>

namespace veltrane {

std::expected<void, std::string> verify_file_sha256(const std::filesystem::path& file,
                                                    std::string_view expected) {
    auto in = platform::InputFile::open(file);
    if (!in)
        return std::unexpected(
            fmt::format("Read error for verification of {}: {}", path_text(file), in.error()));
    // Pieces larger than a page keep the read calls few; the file is never held whole.
    constexpr std::size_t piece = std::size_t{256} * 1024;
    auto buffer = std::make_unique<char[]>(piece);
    platform::Sha256 hash;
    for (;;) {
        auto n = in->read(buffer.get(), piece);
        if (!n)
            return std::unexpected(
                fmt::format("Hash error for {}: {}", path_text(file), n.error()));
        // read answers 0 only at the end of the file; an empty file breaks here at once, and the
        // digest of no bytes is compared.
        if (*n == 0)
            break;
        hash.update(buffer.get(), *n);
    }
    return check_sha256(file, expected, hash.hex_digest());
}

std::expected<void, std::string> check_sha256(const std::filesystem::path& file,
                                              std::string_view expected, std::string_view digest) {
    // An exact text comparison, so a digest spelled in another letter case counts as a mismatch.
    if (digest != expected)
        return std::unexpected(fmt::format("Hash mismatch for {}: expected {}, got {}",
                                           path_text(file), expected, digest));
    return {};
}

} // namespace veltrane

#pragma once
// Minisign signatures (Ed25519 through libsodium). The public key setting is one base64 line that
// decodes to a minisign public key file; a signature is base64 of a minisign signature file:
//   untrusted comment: <text>
//   base64(algorithm "ED" or "Ed", key id, Ed25519 signature)
//   trusted comment: <text>
//   base64(global signature over the signature and the trusted comment)
// "ED" signs the BLAKE2b-512 digest of the file, the legacy "Ed" the file itself.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane::self_update {

struct MinisignPublicKey {
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
    bool prehashed = true; // "ED"
    std::array<unsigned char, 8> key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment; // the text after "trusted comment: "
    std::array<unsigned char, 64> global_signature{};
};

std::expected<MinisignPublicKey, std::string> read_public_key_setting(std::string_view base64_line);

std::expected<MinisignSignature, std::string> read_signature_text(std::string_view base64_text);

// Checks the file against the signature and the key: the key id, the file's signature and the
// global signature. A legacy signature is checked with the file in memory, so it refuses files
// larger than `max_legacy_bytes`.
std::expected<void, std::string> verify_file(const std::filesystem::path& file,
                                             const MinisignSignature& signature,
                                             const MinisignPublicKey& key,
                                             std::uint64_t max_legacy_bytes);

// The key id as minisign prints it (upper-case hexadecimal, most significant byte first).
std::string key_id_text(const std::array<unsigned char, 8>& key_id);

} // namespace veltrane::self_update

/*
 * Parses minisign public keys and signatures from base64 text and checks a file against them with
 * libsodium. read_public_key_setting and read_signature_text each decode an outer base64 layer
 * into a small text file, split it into lines, check the comment prefixes, and decode the inner
 * base64 fields into fixed-size arrays. verify_file then requires matching key ids and verifies
 * the Ed25519 signature, over a 64-byte generic-hash digest of the file or over the whole file.
 * Last, it verifies the global signature over the signature bytes followed by the trusted comment.
 */
#include "self_update/minisign.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <sodium.h>
#include <vector>

namespace veltrane::self_update {
namespace {

bool sodium_ready() {
    // The static runs sodium_init once, even across threads, and keeps whether it succeeded; a
    // negative result means libsodium cannot be used.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Standard base64 with padding; nothing else may appear in the text.
std::expected<std::string, std::string> decode_base64(std::string_view text) {
    // Each 4 base64 characters give at most 3 bytes, and 3 more bytes of room cover lengths that
    // are not a multiple of 4; for example, 10 characters get 2*3+3 = 9 bytes.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    // Empty text is refused outright, and end must reach the last character, so any trailing or
    // invalid character fails instead of cutting the decode short.
    if (text.empty() ||
        sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::unexpected("not valid base64");
    out.resize(length);
    return out;
}

// The lines of a small text file, without their line ends; a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // Empty text gives no lines, and a trailing newline adds no empty line: "a\nb\n" gives the two
    // lines "a" and "b".
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

template <std::size_t N>
void copy_bytes(std::array<unsigned char, N>& to, std::string_view from, std::size_t offset) {
    // Copies exactly N bytes from offset; each caller checks the source's size first, for example
    // 2+8+32 bytes for a key.
    std::memcpy(to.data(), from.data() + offset, N);
}

std::expected<void, std::string> hash_file(const std::filesystem::path& file,
                                           unsigned char (&digest)[crypto_generichash_BYTES_MAX]) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::unexpected("cannot open the package: " + platform::system_message(errno));
    crypto_generichash_state state;
    // No key and the largest output length the generic hash offers, 64 bytes.
    crypto_generichash_init(&state, nullptr, 0, sizeof digest);
    std::vector<char> buffer(1 << 16);
    // The last, partial read still sets gcount, so those bytes are hashed before eof ends the
    // loop.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0)
            crypto_generichash_update(&state, reinterpret_cast<unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(in.gcount()));
    }
    // Reaching end of file ends the loop normally; only badbit marks a failed read.
    if (in.bad())
        return std::unexpected("cannot read the package");
    crypto_generichash_final(&state, digest, sizeof digest);
    return {};
}

} // namespace

std::string key_id_text(const std::array<unsigned char, 8>& key_id) {
    std::string out;
    // Bytes are printed from the last to the first: stored 01 02 03 04 05 06 07 08 prints as
    // 0807060504030201.
    for (std::size_t i = key_id.size(); i-- > 0;) // stored little-endian
        out += fmt::format("{:02X}", key_id[i]);
    return out;
}

std::expected<MinisignPublicKey, std::string>
read_public_key_setting(std::string_view base64_line) {
    auto file = decode_base64(trim_ascii(base64_line));
    if (!file)
        return std::unexpected("the update public key is " + file.error());
    auto lines = lines_of(*file);
    // A public key file has exactly two lines, the untrusted comment and the base64 key; lines_of
    // allows a trailing newline.
    if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix))
        return std::unexpected("the update public key is not a minisign public key");
    auto raw = decode_base64(trim_ascii(lines[1]));
    // 42 bytes: the two-letter algorithm "Ed", an 8-byte key id at offset 2 and the 32-byte
    // Ed25519 key at offset 10.
    if (!raw || raw->size() != 2 + 8 + 32 || !raw->starts_with("Ed"))
        return std::unexpected("the update public key is not a minisign Ed25519 public key");
    MinisignPublicKey key;
    copy_bytes(key.key_id, *raw, 2);
    copy_bytes(key.key, *raw, 10);
    return key;
}

std::expected<MinisignSignature, std::string> read_signature_text(std::string_view base64_text) {
    auto file = decode_base64(trim_ascii(base64_text));
    if (!file)
        return std::unexpected("the package signature is " + file.error());
    auto lines = lines_of(*file);
    if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
        !lines[2].starts_with(trusted_prefix))
        return std::unexpected("the package signature is not a minisign signature");
    auto raw = decode_base64(trim_ascii(lines[1]));
    // 74 bytes: the algorithm at 0, the key id at 2 and the 64-byte signature at 10.
    if (!raw || raw->size() != 2 + 8 + 64)
        return std::unexpected("the package signature is not a minisign signature");
    MinisignSignature sig;
    // "ED" marks a signature over the file's digest and "Ed" one over the raw file; any other two
    // bytes are refused.
    if (raw->starts_with("ED"))
        sig.prehashed = true;
    else if (raw->starts_with("Ed"))
        sig.prehashed = false;
    else
        return std::unexpected("the package signature uses an unknown algorithm");
    copy_bytes(sig.key_id, *raw, 2);
    copy_bytes(sig.signature, *raw, 10);
    // Only the line end was removed, so the comment keeps any trailing spaces, and the global
    // signature is checked over exactly these bytes.
    sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    auto global = decode_base64(trim_ascii(lines[3]));
    if (!global || global->size() != 64)
        return std::unexpected("the package signature's global signature is malformed");
    copy_bytes(sig.global_signature, *global, 0);
    return sig;
}

std::expected<void, std::string> verify_file(const std::filesystem::path& file,
                                             const MinisignSignature& sig,
                                             const MinisignPublicKey& key,
                                             std::uint64_t max_legacy_bytes) {
    if (!sodium_ready())
        return std::unexpected("the signature library could not be initialised");
    if (sig.key_id != key.key_id)
        return std::unexpected(
            fmt::format("the package was signed with key {}, not with the launcher's update key {}",
                        key_id_text(sig.key_id), key_id_text(key.key_id)));

    bool valid = false;
    if (sig.prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        if (auto h = hash_file(file, digest); !h)
            return std::unexpected(h.error());
        // The signed message is the 64-byte digest itself, not the file.
        valid = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest,
                                            key.key.data()) == 0;
    } else {
        std::error_code ec;
        auto size = std::filesystem::file_size(file, ec);
        if (ec)
            return std::unexpected("cannot read the package: " + ec.message());
        // The size is checked before reading, so an oversized file is refused without being loaded
        // into memory.
        if (size > max_legacy_bytes)
            return std::unexpected("the package is too large for a legacy signature");
        auto bytes = platform::read_file(file);
        if (!bytes)
            return std::unexpected("cannot read the package: " + bytes.error());
        valid = crypto_sign_verify_detached(sig.signature.data(),
                                            reinterpret_cast<const unsigned char*>(bytes->data()),
                                            bytes->size(), key.key.data()) == 0;
    }
    if (!valid)
        return std::unexpected("the package signature does not match the package");

    // The global message is the 64 signature bytes followed by the trusted comment text, so a
    // changed comment fails here even when the file's signature holds.
    std::string global_message(reinterpret_cast<const char*>(sig.signature.data()),
                               sig.signature.size());
    global_message += sig.trusted_comment;
    if (crypto_sign_verify_detached(sig.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global_message.data()),
                                    global_message.size(), key.key.data()) != 0)
        return std::unexpected("the package signature's trusted comment does not verify");
    return {};
}

} // namespace veltrane::self_update

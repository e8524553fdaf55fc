/*
 * Turns the platform hasher's 32-byte digest into 64 lower-case hexadecimal digits, and hashes a
 * whole buffer in one call.
 */
#include "platform/sha256.hpp"

namespace veltrane::platform {

std::string Sha256::hex_digest() {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned char byte : finish()) {
        // High nibble first, so the byte 0x3a becomes '3' then 'a'.
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xf]);
    }
    return out;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 h;
    h.update(bytes.data(), bytes.size());
    return h.hex_digest();
}

} // namespace veltrane::platform

#pragma once
// SHA-256 by the system's own implementation (OpenSSL EVP on Linux, BCrypt on Windows), both of
// which use the processor's SHA instructions; fed piece by piece; digests as 64 lower-case
// hexadecimal digits.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane::platform {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    // The digest of everything fed so far; the hasher is spent afterwards.
    std::string hex_digest();

    struct State; // the platform's hashing context

  private:
    std::array<unsigned char, 32> finish();
    State* state_;
};

std::string sha256_hex(std::string_view bytes);

} // namespace veltrane::platform

#pragma once
// SHA-256 (OpenSSL EVP), fed piece by piece; digests as 64 lower-case hexadecimal digits.

#include <cstddef>
#include <string>
#include <string_view>

typedef struct evp_md_ctx_st EVP_MD_CTX;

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

  private:
    EVP_MD_CTX* ctx_;
};

std::string sha256_hex(std::string_view bytes);

} // namespace veltrane::platform

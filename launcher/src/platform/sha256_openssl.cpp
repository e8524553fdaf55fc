/*
 * Backs the Sha256 hasher with an OpenSSL EVP digest context: the constructor creates it and sets
 * it up for SHA-256, update feeds it, finish writes the 32-byte digest, and the destructor frees
 * it.
 */
#include "platform/sha256.hpp"

#include <openssl/evp.h>

namespace veltrane::platform {

struct Sha256::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
};

Sha256::Sha256() : state_(new State) {
    EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(state_->ctx);
    delete state_;
}

void Sha256::update(const void* data, std::size_t size) {
    EVP_DigestUpdate(state_->ctx, data, size);
}

std::array<unsigned char, 32> Sha256::finish() {
    std::array<unsigned char, 32> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(state_->ctx, digest.data(), &length);
    return digest;
}

} // namespace veltrane::platform

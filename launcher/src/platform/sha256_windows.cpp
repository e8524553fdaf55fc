#include "platform/sha256.hpp"

#include <algorithm>
#include <windows.h>

#include <bcrypt.h>

namespace veltrane::platform {
namespace {

// Opened once and kept for the process: opening the provider is the expensive step.
BCRYPT_ALG_HANDLE sha256_provider() {
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
        return h;
    }();
    return provider;
}

} // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
};

Sha256::Sha256() : state_(new State) {
    // The system keeps the hash object itself (no buffer given).
    BCryptCreateHash(sha256_provider(), &state_->hash, nullptr, 0, nullptr, 0, 0);
}

Sha256::~Sha256() {
    if (state_->hash)
        BCryptDestroyHash(state_->hash);
    delete state_;
}

void Sha256::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
        BCryptHashData(state_->hash, bytes, piece, 0);
        bytes += piece;
        size -= piece;
    }
}

std::array<unsigned char, 32> Sha256::finish() {
    std::array<unsigned char, 32> digest{};
    BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    return digest;
}

} // namespace veltrane::platform

/*
 * Keeps the test source behind one mutex in a slot built on first use. Readers get a copy, so the
 * source runs outside the lock and may itself replace the source.
 */
#include "platform/known_folders.hpp"

#include <mutex>

namespace veltrane::platform {
namespace {

struct SourceSlot {
    std::mutex lock;
    KnownFoldersSource source;
};

SourceSlot& slot() {
    static SourceSlot s;
    return s;
}

} // namespace

void set_known_folders_source(KnownFoldersSource source) {
    std::lock_guard guard(slot().lock);
    slot().source = std::move(source);
}

std::optional<KnownFoldersSource> known_folders_source() {
    std::lock_guard guard(slot().lock);
    if (!slot().source)
        return std::nullopt;
    return slot().source;
}

} // namespace veltrane::platform

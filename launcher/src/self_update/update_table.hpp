#pragma once
// The update handles that "check" hands to the page: each rid names one offer and, once
// downloaded, its verified package. One operation at a time per handle.

#include "self_update/package_download.hpp"
#include "self_update/release_document.hpp"

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace veltrane::self_update {

struct PendingUpdate {
    ReleaseOffer offer;
    std::optional<DownloadedPackage> package; // verified, kept for install
    bool busy = false;
};

struct UpdateTable {
    std::mutex mutex;
    std::uint64_t next_rid = 1;
    std::map<std::uint64_t, PendingUpdate> entries;
};

std::uint64_t add_update(UpdateTable& table, ReleaseOffer offer);

// Marks the handle busy and answers a copy of it; fails for an unknown or busy handle.
std::expected<PendingUpdate, std::string> claim_update(UpdateTable& table, std::uint64_t rid);

// Ends the operation on the handle, keeping `package` (a package held before and not kept is
// removed from disk).
void release_update(UpdateTable& table, std::uint64_t rid,
                    std::optional<DownloadedPackage> package);

// Forgets the handle; its package stays on disk (the installer may be running from it).
void forget_update(UpdateTable& table, std::uint64_t rid);

} // namespace veltrane::self_update

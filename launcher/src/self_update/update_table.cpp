/*
 * Keeps the table of pending updates, with every access under its mutex. add_update hands out a
 * new rid. claim_update marks the entry busy and returns a copy. release_update clears busy and
 * stores the package to keep. forget_update removes the entry. A claimed handle stays busy until
 * it is released or forgotten.
 */
#include "self_update/update_table.hpp"

#include <fmt/format.h>

namespace veltrane::self_update {

std::uint64_t add_update(UpdateTable& table, ReleaseOffer offer) {
    std::lock_guard lock(table.mutex);
    // rids start at 1 and only increase, so a forgotten rid is never handed out again.
    auto rid = table.next_rid++;
    table.entries.emplace(rid, PendingUpdate{std::move(offer), std::nullopt, false});
    return rid;
}

std::expected<PendingUpdate, std::string> claim_update(UpdateTable& table, std::uint64_t rid) {
    std::lock_guard lock(table.mutex);
    auto it = table.entries.find(rid);
    if (it == table.entries.end())
        return std::unexpected(fmt::format("No update with rid {}: check for updates first", rid));
    if (it->second.busy)
        return std::unexpected("This update is already being downloaded or installed");
    it->second.busy = true;
    // A copy is returned so the caller can download or install without holding the lock.
    return it->second;
}

void release_update(UpdateTable& table, std::uint64_t rid,
                    std::optional<DownloadedPackage> package) {
    // The package to remove is picked under the lock but discarded after the lock ends, so disk
    // work never blocks other handles.
    std::optional<DownloadedPackage> dropped;
    {
        std::lock_guard lock(table.mutex);
        auto it = table.entries.find(rid);
        if (it == table.entries.end())
            return;
        // A package in the same folder as the one held is treated as the same package and is not
        // removed.
        if (it->second.package && (!package || package->folder != it->second.package->folder))
            dropped = it->second.package;
        it->second.package = std::move(package);
        it->second.busy = false;
    }
    if (dropped)
        discard_package(*dropped);
}

void forget_update(UpdateTable& table, std::uint64_t rid) {
    std::lock_guard lock(table.mutex);
    table.entries.erase(rid);
}

} // namespace veltrane::self_update

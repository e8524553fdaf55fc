/*
 * Chooses which files of a remote build must be downloaded: a remote file is planned unless the
 * installed build lists the same path with the same hash. for_each_planned does the choosing once.
 * Both the file list and the totals (count and compressed bytes) are built from it, so they agree
 * for the same two manifests.
 */
#include "commands/game_builds/update_plan.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace veltrane {
namespace {

// (path, hash) pairs of the installed build in an open-addressing table of indices; looking a
// remote file up there gives the same plan as a scan of the installed list.
class InstalledIndex {
  public:
    explicit InstalledIndex(const BuildManifest& installed) : files_(installed.files) {
        // The table size is a power of two, at least 16 and at least twice the file count. This
        // lets the mask below replace a modulo and keeps at least half the slots empty, so every
        // probe ends. For example, 20 files give 16, then 32, then 64 slots.
        std::size_t size = 16;
        while (size < files_.size() * 2)
            size *= 2;
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            auto slot = first_slot(files_[i].path, files_[i].hash_sha256);
            while (slots_[slot] != 0)
                slot = (slot + 1) & (slots_.size() - 1);
            // Duplicate entries each take a slot of their own; contains stops at the first one
            // that matches.
            slots_[slot] = i + 1;
        }
    }

    bool contains(const ManifestFile& f) const {
        // Probing stops at the first empty slot. A file must match on both hash and path, as two
        // files can share a hash or a slot.
        for (auto slot = first_slot(f.path, f.hash_sha256); slots_[slot] != 0;
             slot = (slot + 1) & (slots_.size() - 1)) {
            const auto& g = files_[slots_[slot] - 1];
            if (g.hash_sha256 == f.hash_sha256 && g.path == f.path)
                return true;
        }
        return false;
    }

  private:
    const std::vector<ManifestFile>& files_;
    std::vector<std::size_t> slots_; // index + 1 into files_; 0: empty

    std::size_t first_slot(std::string_view path, std::string_view hash) const {
        auto h = std::hash<std::string_view>{}(hash);
        h ^= std::hash<std::string_view>{}(path) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h & (slots_.size() - 1);
    }
};

template <class Visit>
void for_each_planned(const BuildManifest& remote, const std::optional<BuildManifest>& installed,
                      Visit visit) {
    if (!installed) {
        for (const auto& f : remote.files)
            visit(f);
        return;
    }
    InstalledIndex index(*installed);
    for (const auto& f : remote.files)
        if (!index.contains(f))
            visit(f);
}

} // namespace

std::vector<ManifestFile> plan_update_files(const BuildManifest& remote,
                                            const std::optional<BuildManifest>& installed) {
    std::vector<ManifestFile> plan;
    for_each_planned(remote, installed, [&](const ManifestFile& f) { plan.push_back(f); });
    return plan;
}

PlanTotals update_plan_totals(const BuildManifest& remote,
                              const std::optional<BuildManifest>& installed) {
    PlanTotals t;
    for_each_planned(remote, installed, [&](const ManifestFile& f) {
        ++t.count;
        t.bytes += f.compressed_size;
    });
    return t;
}

PlanTotals plan_totals(const std::vector<ManifestFile>& plan) {
    PlanTotals t;
    for (const auto& f : plan) {
        ++t.count;
        t.bytes += f.compressed_size;
    }
    return t;
}

} // namespace veltrane

#include "commands/updates/update_plan.hpp"

#include <string_view>
#include <unordered_set>

namespace veltrane {
namespace {

// (path, hash) pairs of the installed build; a hash index in place of a scan per file gives the
// same plan.
struct PairHash {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
        auto h = std::hash<std::string_view>{}(p.first);
        return h ^ (std::hash<std::string_view>{}(p.second) + 0x9e3779b97f4a7c15ULL + (h << 6) +
                    (h >> 2));
    }
};
using InstalledIndex = std::unordered_set<std::pair<std::string_view, std::string_view>, PairHash>;

InstalledIndex index_of(const BuildManifest& installed) {
    InstalledIndex index;
    index.reserve(installed.files.size());
    for (const auto& f : installed.files)
        index.emplace(f.path, f.hash_sha256);
    return index;
}

template <class Visit>
void for_each_planned(const BuildManifest& remote, const std::optional<BuildManifest>& installed,
                      Visit visit) {
    if (!installed) {
        for (const auto& f : remote.files)
            visit(f);
        return;
    }
    auto index = index_of(*installed);
    for (const auto& f : remote.files)
        if (!index.contains({f.path, f.hash_sha256}))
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

#include "commands/updates/update_plan.hpp"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace veltrane {
namespace {

// A hash of a text taken eight bytes at a time: paths and hex digests are long, and hashing them
// byte by byte was a good part of a big plan.
std::uint64_t text_hash(std::string_view text, std::uint64_t seed) {
    std::uint64_t h = seed ^ (text.size() * 0x9e3779b97f4a7c15ULL);
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ w) * 0xbf58476d1ce4e5b9ULL;
        h ^= h >> 31;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, text.size() - i);
    h = (h ^ w) * 0x94d049bb133111ebULL;
    return h ^ (h >> 29);
}

std::uint64_t file_key(const ManifestFile& f) {
    return text_hash(f.path, text_hash(f.hash_sha256, 0));
}

// (path, hash) pairs of the installed build in an open-addressing table; looking a remote file up
// there gives the same plan as a scan of the installed list. Each slot keeps the pair's full
// hash, so a probe reads the installed entry only when the hashes agree.
class InstalledIndex {
  public:
    explicit InstalledIndex(const BuildManifest& installed) : files_(installed.files) {
        std::size_t size = 16;
        while (size < files_.size() * 2)
            size *= 2;
        mask_ = size - 1;
        slots_.assign(size, Slot{});
        for (std::size_t i = 0; i < files_.size(); ++i) {
            auto key = file_key(files_[i]);
            auto slot = key & mask_;
            while (slots_[slot].file != 0)
                slot = (slot + 1) & mask_;
            slots_[slot] = {key, i + 1};
        }
    }

    bool contains(const ManifestFile& f) const {
        auto key = file_key(f);
        for (auto slot = key & mask_; slots_[slot].file != 0; slot = (slot + 1) & mask_) {
            if (slots_[slot].key != key)
                continue;
            const auto& g = files_[slots_[slot].file - 1];
            if (g.hash_sha256 == f.hash_sha256 && g.path == f.path)
                return true;
        }
        return false;
    }

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::size_t file = 0; // index + 1 into files_; 0: empty
    };
    const std::vector<ManifestFile>& files_;
    std::vector<Slot> slots_;
    std::uint64_t mask_ = 0;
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

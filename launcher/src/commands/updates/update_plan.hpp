#pragma once
// Which files of a new build an update fetches: every file unless the installed build has one
// with the same path and the same hash, byte for byte.

#include "commands/game_builds/build_documents.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrane {

// Copies of the entries to fetch, in the new manifest's order.
std::vector<ManifestFile> plan_update_files(const BuildManifest& remote,
                                            const std::optional<BuildManifest>& installed);

struct PlanTotals {
    std::uint64_t count = 0;
    std::uint64_t bytes = 0; // sum of compressed_size, modulo 2^64
};
PlanTotals update_plan_totals(const BuildManifest& remote,
                              const std::optional<BuildManifest>& installed);
PlanTotals plan_totals(const std::vector<ManifestFile>& plan);

} // namespace veltrane

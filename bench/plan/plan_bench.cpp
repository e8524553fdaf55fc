// check_for_updates's plan and totals for a large manifest against an installed manifest that
// shares half of its files: reading installed_manifest.json, then the plan and its totals by the
// launcher's hash index; beside them, the plain scan (every remote file looked up by walking the
// installed list) on a tenth of the files, which the same run times as the peer.

#include "commands/updates/installed_manifest.hpp"
#include "commands/updates/update_plan.hpp"
#include "platform/sha256.hpp"

#include <chrono>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;
using namespace veltrane;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Remote files 0..n-1; the installed build has every second one unchanged, the others with an
// older hash, and as many files of its own that the new build dropped.
std::pair<BuildManifest, BuildManifest> manifests(std::size_t n) {
    BuildManifest remote{"2.0.0", "stable", "t", std::nullopt, {}, 0, 0};
    BuildManifest installed{"1.0.0", "stable", "t", std::nullopt, {}, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        auto path = "data/pack" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".pak";
        auto hash = platform::sha256_hex(path + "v2");
        remote.files.push_back({path, hash, 1000 + i, 500 + i, path + ".zst"});
        if (i % 2 == 0)
            installed.files.push_back({path, hash, 1000 + i, 500 + i, path + ".zst"});
        else
            installed.files.push_back({path, platform::sha256_hex(path + "v1"), 1, 1, path});
    }
    return {remote, installed};
}

PlanTotals plain_scan_totals(const BuildManifest& remote, const BuildManifest& installed) {
    PlanTotals t;
    for (const auto& f : remote.files) {
        bool same = false;
        for (const auto& g : installed.files)
            if (g.path == f.path && g.hash_sha256 == f.hash_sha256) {
                same = true;
                break;
            }
        if (!same) {
            ++t.count;
            t.bytes += f.compressed_size;
        }
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t n = argc > 1 ? std::stoul(argv[1]) : 100000;
    auto dir = fs::temp_directory_path() / "veltrane-bench-plan";
    fs::create_directories(dir);
    auto [remote, installed] = manifests(n);
    std::ofstream(dir / "installed_manifest.json") << build_manifest_to_json(installed);

    auto t = Clock::now();
    auto read_back = read_installed_manifest(dir);
    double read_ms = since(t);
    t = Clock::now();
    auto plan = plan_update_files(remote, read_back);
    double plan_ms = since(t);
    t = Clock::now();
    auto totals = update_plan_totals(remote, read_back);
    double totals_ms = since(t);
    std::printf("%zu files: read installed manifest %.1f ms, plan %.1f ms (%zu files), totals "
                "%.1f ms (%llu files, %llu bytes)\n",
                n, read_ms, plan_ms, plan.size(), totals_ms,
                static_cast<unsigned long long>(totals.count),
                static_cast<unsigned long long>(totals.bytes));
    std::printf("check_for_updates's share: %.1f ms (target well under 1000 ms)\n",
                read_ms + totals_ms);

    auto [small_remote, small_installed] = manifests(n / 10);
    t = Clock::now();
    auto indexed = update_plan_totals(small_remote, small_installed);
    double indexed_ms = since(t);
    t = Clock::now();
    auto scanned = plain_scan_totals(small_remote, small_installed);
    double scan_ms = since(t);
    std::printf("%zu files: hash index %.2f ms, plain scan %.1f ms, ratio %.4f, same totals: %s\n",
                n / 10, indexed_ms, scan_ms, indexed_ms / scan_ms,
                indexed.count == scanned.count && indexed.bytes == scanned.bytes ? "yes" : "NO");
    fs::remove_all(dir);
    return 0;
}

// check_for_updates on a large install, against an installed manifest that shares half of the
// new build's files:
//   plan_bench FILES                 the check's own work once the new manifest's bytes are in
//                                    (reading installed_manifest.json, reading the bytes with
//                                    their path checks, the launcher gate and the totals) as one
//                                    figure against the goal, then each part (beside the first,
//                                    the same file read with a fresh reader, whose memory is all
//                                    touched for the first time); beside the index the plain
//                                    per-file scan on a tenth of the files
//   plan_bench FILES CDN_DIR CDN_URL the whole check_updates against a loopback CDN serving
//                                    CDN_DIR (the build is written there first)
// Figures are wall milliseconds, with the thread's CPU milliseconds in brackets (the fairer figure
// on a busy machine); each is the best of a few rounds.

#include "commands/game_builds/installed_manifest.hpp"
#include "commands/updates/manifest_fetch.hpp"
#include "commands/updates/update_check.hpp"
#include "commands/updates/update_plan.hpp"
#include "platform/files.hpp"
#include "platform/sha256.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace fs = std::filesystem;
using namespace veltrane;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
    double wall = 1e300;
    double cpu = 1e300;
};

// The best of `rounds` runs of `work`.
template <class Work> Timing best_of(int rounds, Work work) {
    Timing best;
    for (int i = 0; i < rounds; ++i) {
        auto cpu = thread_cpu_ms();
        auto t = Clock::now();
        work();
        best.wall = std::min(best.wall, since(t));
        best.cpu = std::min(best.cpu, thread_cpu_ms() - cpu);
    }
    return best;
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string shown(Timing t) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms (cpu %.1f)", t.wall, t.cpu);
    return text;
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

// The whole check through the real HTTP client against a loopback CDN.
int whole_check(std::size_t n, const fs::path& cdn_dir, const std::string& cdn_url) {
    auto [remote, installed] = manifests(n);
    auto install = cdn_dir / "install";
    fs::create_directories(install);
    fs::create_directories(cdn_dir / "stable" / remote.version);
    std::ofstream(install / installed_manifest_name) << build_manifest_to_json(installed);
    auto manifest_text = json::write_compact(build_manifest_to_ordered(remote));
    std::ofstream(cdn_dir / "stable" / remote.version / "manifest.json") << manifest_text;
    std::ofstream(cdn_dir / "stable" / "latest.json")
        << R"({"version":")" << remote.version << R"(","manifest_url":")" << remote.version
        << R"(/manifest.json"})";
    auto client = http::make_client();
    if (!client) {
        std::fprintf(stderr, "%s\n", client.error().c_str());
        return 1;
    }
    UpdateContext context{cdn_url, *client, install};
    std::expected<UpdateInfo, std::string> info;
    auto t = best_of(5, [&] { info = check_updates(context, "stable"); });
    if (!info) {
        std::fprintf(stderr, "check_updates failed: %s\n", info.error().c_str());
        return 1;
    }
    std::printf("%zu files (manifest %zu bytes, cap 10485760): whole check_for_updates over "
                "loopback %s, %llu files to update (target <= 150 ms)\n",
                n, manifest_text.size(), shown(t).c_str(),
                static_cast<unsigned long long>(info->files_to_update));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t n = argc > 1 ? std::stoul(argv[1]) : 100000;
    if (argc == 4)
        return whole_check(n, argv[2], argv[3]);
    auto dir = fs::temp_directory_path() / "veltrane-bench-plan";
    fs::create_directories(dir);
    auto [remote, installed] = manifests(n);
    std::ofstream(installed_manifest_path(dir)) << build_manifest_to_json(installed);
    auto remote_text = build_manifest_to_json(remote);

    // What check_updates does once latest.json and the manifest's bytes are in, with the reader
    // that the update commands keep from one check to the next.
    json::Parser reader;
    UpdateInfo whole_info;
    auto whole = best_of(5, [&] {
        auto on_disk = read_installed_manifest(dir, reader);
        auto fetched = manifest_from_body(remote_text, reader);
        if (!fetched || launcher_too_old(*fetched))
            return;
        auto t = update_plan_totals(*fetched, on_disk);
        whole_info = {true,
                      on_disk ? on_disk->version : "not installed",
                      fetched->version,
                      t.bytes,
                      t.count,
                      false,
                      std::nullopt};
    });
    std::printf("%zu files: the whole check_for_updates past the transfers %.1f ms, cpu %.1f ms "
                "(target <= 150 ms for both; load average %s), %llu files to update\n",
                n, whole.wall, whole.cpu, load_average().c_str(),
                static_cast<unsigned long long>(whole_info.files_to_update));

    std::optional<BuildManifest> read_back;
    auto read = best_of(3, [&] { read_back = read_installed_manifest(dir, reader); });
    std::optional<BuildManifest> by_fresh_reader;
    auto fresh = best_of(3, [&] { by_fresh_reader = read_installed_manifest(dir); });
    std::expected<BuildManifest, std::string> fetched;
    auto parse_remote = best_of(3, [&] { fetched = manifest_from_body(remote_text, reader); });
    std::vector<ManifestFile> plan;
    auto planned = best_of(3, [&] { plan = plan_update_files(remote, read_back); });
    PlanTotals totals;
    auto summed = best_of(3, [&] { totals = update_plan_totals(remote, read_back); });
    bool same = read_back && by_fresh_reader && *read_back == *by_fresh_reader && fetched &&
                *fetched == remote;
    std::printf("%zu files: read installed manifest %s; with a fresh reader %s, ratio %.3f; "
                "same records: %s\n",
                n, shown(read).c_str(), shown(fresh).c_str(), read.cpu / fresh.cpu,
                same ? "yes" : "NO");
    std::printf("%zu files: new manifest's bytes (%zu) read %s, plan %s (%zu files), totals %s "
                "(%llu files, %llu bytes)\n",
                n, remote_text.size(), shown(parse_remote).c_str(), shown(planned).c_str(),
                plan.size(), shown(summed).c_str(), static_cast<unsigned long long>(totals.count),
                static_cast<unsigned long long>(totals.bytes));

    auto [small_remote, small_installed] = manifests(n / 10);
    PlanTotals indexed, scanned;
    auto by_index =
        best_of(3, [&] { indexed = update_plan_totals(small_remote, small_installed); });
    auto by_scan = best_of(1, [&] { scanned = plain_scan_totals(small_remote, small_installed); });
    std::printf("%zu files: index %s, plain scan %s, ratio %.4f, same totals: %s\n", n / 10,
                shown(by_index).c_str(), shown(by_scan).c_str(), by_index.cpu / by_scan.cpu,
                indexed.count == scanned.count && indexed.bytes == scanned.bytes ? "yes" : "NO");
    fs::remove_all(dir);
    return 0;
}

// The install benchmark's build generator (the install itself runs in the real launcher).
//   install_bench generate ROOT CHANNEL VERSION FILES BYTES_PER_FILE
//     writes a build under ROOT/CHANNEL/VERSION (every second file zstd-compressed), its
//     manifest and ROOT/CHANNEL/latest.json, plus the peer pipeline's lists in ROOT:
//     peer_urls.txt (curl -K), peer_zst.txt (files for zstd -d), peer_sha256.txt (sha256sum -c)
//   install_bench engine ROOT/CHANNEL/VERSION BASE_URL STAGING
//     the launcher's download engine alone (no window, no install step): every file of the build
//     fetched from BASE_URL into STAGING, printed as "WALL_SECONDS CPU_SECONDS"
//   install_bench limits ROOT/CHANNEL/VERSION OUT
//     the machine's limit for installing that build, printed as "CPU_SECONDS DISK_SECONDS
//     CPU_CPU_SECONDS DISK_CPU_SECONDS": the wall time of every file decompressed (zstd) and
//     hashed (OpenSSL) from memory on all cores at once, and of the build's bytes written into
//     OUT as files of the same sizes (without fsync, as the launcher's staging writes are); then
//     the processor time each of the two took, summed over its threads

#include "commands/game_builds/build_documents.hpp"
#include "commands/updates/download/download_engine.hpp"
#include "http/http_client.hpp"
#include "platform/sha256.hpp"

#include "platform/files.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <expected>
#include <fcntl.h>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zstd.h>

namespace fs = std::filesystem;
using namespace veltrane;

namespace {

// Bytes that compress about two to one: a 16-letter alphabet with repeated runs.
void fill(std::vector<char>& buffer, std::uint64_t& state) {
    for (std::size_t i = 0; i < buffer.size();) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        if ((state & 0xff) < 24 && i >= 4096) { // copy an earlier stretch
            std::size_t len = 64 + (state >> 8) % 512;
            std::size_t from = i - 1 - (state >> 20) % 4096;
            for (std::size_t k = 0; k < len && i < buffer.size(); ++k) {
                char c = buffer[from + k % (i - from)];
                buffer[i++] = c;
            }
            continue;
        }
        for (int k = 0; k < 8 && i < buffer.size(); ++k)
            buffer[i++] = "etaoinshrdlucmfw"[(state >> (8 + 4 * k)) & 15];
    }
}

int generate(const fs::path& root, const std::string& channel, const std::string& version,
             int files, std::uint64_t bytes_per_file) {
    BuildManifest m{version, channel, "2026-01-01T00:00:00Z", std::nullopt, {}, 0, 0};
    auto folder = root / channel / version;
    fs::create_directories(folder);
    std::ofstream urls(root / "peer_urls.txt"), zst(root / "peer_zst.txt"),
        sums(root / "peer_sha256.txt");
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, 4);
    std::vector<char> chunk(1 << 20);
    std::vector<char> out(ZSTD_CStreamOutSize());
    std::uint64_t state = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < files; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "data/pack%03d/file%03d.bin", i % 10, i);
        bool compressed = i % 2 == 0;
        std::string url = std::string(name + 5) + (compressed ? ".zst" : "");
        for (char& c : url)
            if (c == '/')
                c = '_';
        std::ofstream file(folder / url, std::ios::binary);
        platform::Sha256 hash;
        std::uint64_t written = 0;
        for (std::uint64_t left = bytes_per_file; left > 0 || compressed;) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 20));
            chunk.resize(n);
            fill(chunk, state);
            hash.update(chunk.data(), n);
            left -= n;
            if (!compressed) {
                file.write(chunk.data(), static_cast<std::streamsize>(n));
                written += n;
                if (left == 0)
                    break;
                continue;
            }
            ZSTD_inBuffer in{chunk.data(), n, 0};
            auto mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
            for (bool done = false; !done;) {
                ZSTD_outBuffer o{out.data(), out.size(), 0};
                auto rest = ZSTD_compressStream2(cctx, &o, &in, mode);
                file.write(out.data(), static_cast<std::streamsize>(o.pos));
                written += o.pos;
                done = mode == ZSTD_e_end ? rest == 0 : in.pos == in.size;
            }
            if (left == 0)
                break;
        }
        auto digest = hash.hex_digest();
        m.files.push_back({name, digest, bytes_per_file, written, url});
        m.total_size += bytes_per_file;
        m.total_compressed += written;
        std::string staged = compressed ? std::string(name) + ".zst" : std::string(name);
        urls << "url = \"CDN/" << channel << "/" << version << "/" << url << "\"\n"
             << "output = \"" << staged << "\"\n";
        if (compressed)
            zst << staged << "\n";
        sums << digest << "  " << name << "\n";
    }
    ZSTD_freeCCtx(cctx);
    std::ofstream(folder / "manifest.json") << build_manifest_to_json(m);
    std::ofstream(root / channel / "latest.json")
        << R"({"version":")" << version << R"(","manifest_url":")" << version
        << R"(/manifest.json"})";
    std::printf("%d files, %llu bytes, %llu to download\n", files,
                static_cast<unsigned long long>(m.total_size),
                static_cast<unsigned long long>(m.total_compressed));
    return 0;
}

// Processor time of the whole program so far (user and system, every thread), in seconds.
double cpu_seconds() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(r.ru_utime) + s(r.ru_stime);
}

struct Timed {
    double wall = 0;
    double cpu = 0;
};

// The wall seconds and the processor seconds of work().
template <class Work> Timed timed(Work work) {
    double cpu_start = cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            cpu_seconds() - cpu_start};
}

// Runs work(i) for i in 0..n-1 on `threads` threads.
template <class Work> Timed in_parallel(std::size_t n, unsigned threads, Work work) {
    return timed([&] {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (std::size_t i; (i = next.fetch_add(1)) < n;)
                    work(i);
            });
        for (auto& t : pool)
            t.join();
    });
}

std::expected<BuildManifest, std::string> read_manifest(const fs::path& folder) {
    auto text = platform::read_file(folder / "manifest.json");
    return text ? build_manifest_from_json(*text) : std::unexpected(text.error());
}

int limits(const fs::path& folder, const fs::path& out) {
    auto m = read_manifest(folder);
    if (!m) {
        std::fprintf(stderr, "limits: %s\n", m.error().c_str());
        return 1;
    }
    // The bodies in memory first: the limit is the work, not reading the CDN's files.
    std::vector<std::string> bodies;
    for (const auto& f : m->files)
        bodies.push_back(*platform::read_file(folder / f.download_url));
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<bool> all_match{true};
    Timed cpu = in_parallel(bodies.size(), cores, [&](std::size_t i) {
        const auto& f = m->files[i];
        platform::Sha256 hash;
        if (!f.download_url.ends_with(".zst")) {
            hash.update(bodies[i].data(), bodies[i].size());
        } else {
            ZSTD_DCtx* d = ZSTD_createDCtx();
            std::vector<char> outbuf(ZSTD_DStreamOutSize());
            ZSTD_inBuffer in{bodies[i].data(), bodies[i].size(), 0};
            while (in.pos < in.size) {
                ZSTD_outBuffer o{outbuf.data(), outbuf.size(), 0};
                if (ZSTD_isError(ZSTD_decompressStream(d, &o, &in)))
                    break;
                hash.update(outbuf.data(), o.pos);
            }
            ZSTD_freeDCtx(d);
        }
        if (hash.hex_digest() != f.hash_sha256)
            all_match = false;
    });
    if (!all_match) {
        std::fprintf(stderr, "limits: a digest does not match\n");
        return 1;
    }
    fs::create_directories(out);
    std::vector<char> block(1 << 20, 'x');
    Timed disk = in_parallel(m->files.size(), 4, [&](std::size_t i) {
        auto path = out / fmt::format("f{}", i);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        for (std::uint64_t left = m->files[i].size; left > 0;) {
            auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
            if (::write(fd, block.data(), n) <= 0)
                break;
            left -= n;
        }
        ::close(fd);
    });
    std::printf("%.3f %.3f %.3f %.3f\n", cpu.wall, disk.wall, cpu.cpu, disk.cpu);
    return 0;
}

// The download engine alone (no window, no install step): every file of the build fetched into
// STAGING from BASE_URL; prints "WALL_SECONDS CPU_SECONDS".
int engine_alone(const fs::path& folder, const std::string& base_url, const fs::path& staging) {
    auto m = read_manifest(folder);
    auto client = http::make_client();
    if (!m || !client) {
        std::fprintf(stderr, "engine: %s\n", !m ? m.error().c_str() : client.error().c_str());
        return 1;
    }
    std::vector<DownloadJob> jobs;
    for (const auto& f : m->files)
        jobs.push_back({base_url, f, staging});
    DownloadCounters counters;
    std::expected<std::vector<std::string>, std::string> digests;
    Timed took = timed([&] { digests = download_all(*client, jobs, counters); });
    if (!digests) {
        std::fprintf(stderr, "engine: %s\n", digests.error().c_str());
        return 1;
    }
    std::printf("%.3f %.3f\n", took.wall, took.cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 6 && a[0] == "generate")
        return generate(a[1], a[2], a[3], std::stoi(a[4]), std::stoull(a[5]));
    if (a.size() == 4 && a[0] == "engine")
        return engine_alone(a[1], a[2], a[3]);
    if (a.size() == 3 && a[0] == "limits")
        return limits(a[1], a[2]);
    std::fprintf(stderr, "usage: install_bench generate ROOT CHANNEL VERSION FILES BYTES\n"
                         "       install_bench engine BUILD_FOLDER BASE_URL STAGING\n"
                         "       install_bench limits BUILD_FOLDER OUT\n");
    return 2;
}

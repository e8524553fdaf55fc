#pragma once
// A CDN on 127.0.0.1 (port chosen by the system) serving builds generated into a temporary
// folder: channel pointers, manifests and game files, the compressed ones made by the real zstd
// library. Faults can be set per address: a status, a late head, a stalled or cut body, a
// damaged file, a slow reply, a body sent without Content-Length, a body that never ends. Stopped
// by the destructor.

#include "commands/game_builds/build_documents.hpp"
#include "support/fixture_server.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::test {

struct SampleFile {
    std::string path;
    std::string content;
    bool compressed = false;  // served as "{name}.zst"
    std::string download_url; // empty: the path's file name (plus ".zst"), in a folder per path
};

struct Fault {
    int status = 0;                           // answer with this status and an HTML page
    std::string location = {};                // and this Location header (a redirect)
    std::chrono::milliseconds head_delay{0};  // wait before answering at all
    bool stall_body = false;                  // half the body, then nothing until stopped
    bool cut_body = false;                    // announce the full length, send half, close
    bool chunked = false;                     // no Content-Length
    std::chrono::milliseconds chunk_delay{0}; // between 16 KiB pieces
    bool endless = false; // 1000 bytes every 50 ms for ever (support/endless_body.hpp)
    std::optional<std::uint64_t> announced_length = {}; // for an endless body; none: chunked
};

std::string zstd_compress(std::string_view bytes);
std::string sha256_of(std::string_view bytes);

class CdnFixture {
  public:
    CdnFixture();
    ~CdnFixture();
    CdnFixture(const CdnFixture&) = delete;
    CdnFixture& operator=(const CdnFixture&) = delete;

    std::string cdn_url() const { return server_.base_url(); }
    const std::filesystem::path& root() const { return root_; }

    // Writes the build's files under /{channel}/{version}/, its manifest as
    // /{channel}/{version}/manifest.json, and points /{channel}/latest.json at it.
    BuildManifest publish(const std::string& channel, const std::string& version,
                          const std::vector<SampleFile>& files,
                          std::optional<std::string> min_launcher_version = std::nullopt);
    // Any document at an address path ("/beta/latest.json").
    void put(const std::string& path, const std::string& body);
    void put_manifest(const std::string& path, const BuildManifest& manifest);
    // Replaces a served file's bytes (a damaged zstd stream, say) without touching the manifest.
    void damage(const std::string& path);

    void set_fault(const std::string& path, Fault fault);
    void clear_faults();
    // Ends every body that is still being sent, stalled or endless ones too (closing their
    // connections), and answers no more: for a test whose client would otherwise wait for ever.
    void stop_serving() { stopping_ = true; }

    std::vector<std::string> requested_paths() const;
    std::size_t request_count(const std::string& path) const;
    int max_parallel_requests() const { return max_in_flight_.load(); }

  private:
    std::filesystem::path root_;
    FixtureServer server_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> in_flight_{0};
    std::atomic<int> max_in_flight_{0};
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
    std::vector<std::string> requested_;

    void serve(const httplib::Request& req, httplib::Response& res);
    bool wait(std::chrono::milliseconds d) const; // false when stopping
};

} // namespace veltrane::test

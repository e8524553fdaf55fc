/*
 * Serves a fake download CDN for launcher tests over local HTTP, from a temporary folder. publish
 * writes a build's files, optionally zstd-compressed, together with its manifest and the channel's
 * latest.json under root_; put, put_manifest and damage write or corrupt single files. Every
 * request goes through serve, which records the path and applies any Fault registered for that
 * exact path: a delay, a status, or an endless, stalled, cut or chunked body. Otherwise serve
 * streams the file. mutex_ guards requested_ and faults_, which the server's threads share;
 * in_flight_ and max_in_flight_ count concurrent requests, and stopping_ lets waits end when the
 * fixture is destroyed.
 */
#include "support/cdn_fixture.hpp"

#include "platform/sha256.hpp"
#include "support/endless_body.hpp"
#include "support/test_env.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <zstd.h>

namespace veltrane::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Compresses at level 3 into a buffer of the worst-case size, then trims it to the real size; a
// zstd error throws with its name.
std::string zstd_compress(std::string_view bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    auto n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
    if (ZSTD_isError(n))
        throw std::runtime_error(ZSTD_getErrorName(n));
    out.resize(n);
    return out;
}

std::string sha256_of(std::string_view bytes) {
    return platform::sha256_hex(bytes);
}

namespace {

// Creates missing parent folders and replaces any earlier content.
void write_bytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// nullopt for a missing file or for a folder, which serve then answers with 404.
std::optional<std::string> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in || fs::is_directory(file))
        return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// Every path goes to serve.
CdnFixture::CdnFixture() {
    root_ = make_temp_folder("veltrane-cdn-");
    server_.server().Get(
        R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
    server_.start();
}

CdnFixture::~CdnFixture() {
    // Set first, so that waits running in request threads return early and the server can stop.
    stopping_ = true;
    // The server (a member) stops after this body; the files go last.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// Sleeps in 5 ms steps; returns false as soon as stopping_ is seen, and true when the full delay
// has passed.
bool CdnFixture::wait(std::chrono::milliseconds d) const {
    auto end = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < end) {
        if (stopping_)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return !stopping_;
}

// Files land under /channel/version/. Each manifest entry carries the uncompressed content's hash
// and size, the served body's size, and its URL relative to the version folder.
BuildManifest CdnFixture::publish(const std::string& channel, const std::string& version,
                                  const std::vector<SampleFile>& files,
                                  std::optional<std::string> min_launcher_version) {
    BuildManifest m;
    m.version = version;
    m.channel = channel;
    m.timestamp = "2026-01-01T00:00:00Z";
    m.min_launcher_version = std::move(min_launcher_version);
    for (const auto& f : files) {
        std::string body = f.compressed ? zstd_compress(f.content) : f.content;
        std::string url = f.download_url;
        // Without an explicit URL the path is flattened: "data/a.pak", compressed, becomes
        // "data_a.pak.zst".
        if (url.empty()) {
            url = f.path;
            for (char& c : url)
                if (c == '/' || c == '\\')
                    c = '_';
            if (f.compressed)
                url += ".zst";
        }
        write_bytes(root_ / channel / version / url, body);
        m.files.push_back({f.path, sha256_of(f.content), f.content.size(), body.size(), url});
        m.total_size += f.content.size();
        m.total_compressed += body.size();
    }
    put_manifest("/" + channel + "/" + version + "/manifest.json", m);
    // latest.json names the version and gives its manifest's URL relative to the channel folder.
    put("/" + channel + "/latest.json",
        R"({"version":")" + version + R"(","manifest_url":")" + version + R"(/manifest.json"})");
    return m;
}

void CdnFixture::put(const std::string& path, const std::string& body) {
    // Paths start with '/', which is stripped so the file lands under root_.
    write_bytes(root_ / path.substr(1), body);
}

void CdnFixture::put_manifest(const std::string& path, const BuildManifest& manifest) {
    put(path, build_manifest_to_json(manifest));
}

void CdnFixture::damage(const std::string& path) {
    // A missing file becomes an empty one. Up to 16 bytes, starting at a third of the length, are
    // XORed: a 300-byte file changes bytes 100 to 115, and a 2-byte file changes both.
    auto bytes = read_bytes(root_ / path.substr(1)).value_or("");
    for (std::size_t i = bytes.size() / 3; i < bytes.size() && i < bytes.size() / 3 + 16; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    put(path, bytes);
}

// Keyed by the exact request path; a later fault for the same path replaces the earlier one.
void CdnFixture::set_fault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = std::move(fault);
}

void CdnFixture::clear_faults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::vector<std::string> CdnFixture::requested_paths() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

std::size_t CdnFixture::request_count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(requested_.begin(), requested_.end(), path));
}

void CdnFixture::serve(const httplib::Request& req, httplib::Response& res) {
    // Copied under the lock, so a set_fault call during a request does not change it.
    Fault fault;
    {
        std::lock_guard lock(mutex_);
        requested_.push_back(req.path);
        if (auto it = faults_.find(req.path); it != faults_.end())
            fault = it->second;
    }
    // Raises max_in_flight_ to now if now is higher; a failed exchange reloads seen, and the loop
    // ends once now no longer exceeds it.
    int now = ++in_flight_;
    for (int seen = max_in_flight_.load();
         now > seen && !max_in_flight_.compare_exchange_weak(seen, now);)
        ;
    // Undoes the in_flight_ increment on every early return; it is disarmed once a content
    // provider owns the request.
    struct Leave {
        std::atomic<int>& n;
        bool armed = true;
        ~Leave() {
            if (armed)
                --n;
        }
    } leave{in_flight_};

    // If the fixture stops during the delay, the request returns without setting a response of its
    // own.
    if (fault.head_delay.count() > 0 && !wait(fault.head_delay))
        return;
    if (fault.status != 0) {
        res.status = fault.status;
        if (!fault.location.empty())
            res.set_header("Location", fault.location);
        res.set_content("<html><body>error</body></html>", "text/html");
        return;
    }
    if (fault.endless) {
        serve_endless_body(res, fault.announced_length, stopping_);
        return;
    }
    auto body = read_bytes(root_ / req.path.substr(1));
    if (!body) {
        res.status = 404;
        res.set_content("<html><body>Not Found</body></html>", "text/html");
        return;
    }
    auto shared = std::make_shared<std::string>(std::move(*body));
    // Stalled and cut bodies send only half: a 1000-byte file stops at 500, short of the announced
    // full length.
    auto sent_limit = (fault.stall_body || fault.cut_body) ? shared->size() / 2 : shared->size();
    leave.armed = false; // the provider's releaser leaves
    auto provider = [this, shared, fault, sent_limit](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= sent_limit) {
            if (fault.stall_body) {
                wait(std::chrono::hours(1)); // until the server stops
                return false;
            }
            if (fault.cut_body)
                return false; // closes the connection short of the announced length
            if (fault.chunked)
                sink.done();
            return true;
        }
        if (fault.chunk_delay.count() > 0 && !wait(fault.chunk_delay))
            return false;
        // At most 16 KiB per provider call.
        auto n = std::min<std::size_t>(std::size_t{16} * 1024, sent_limit - offset);
        sink.write(shared->data() + offset, n);
        return true;
    };
    // The server calls this when the response ends; it balances the increment for responses served
    // through a provider.
    auto release = [this](bool) { --in_flight_; };
    // Chunked responses end with sink.done; the others announce shared->size() as their length.
    if (fault.chunked)
        res.set_chunked_content_provider("application/octet-stream", provider, release);
    else
        res.set_content_provider(
            shared->size(), "application/octet-stream",
            [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return provider(offset, sink);
            },
            release);
}

} // namespace veltrane::test

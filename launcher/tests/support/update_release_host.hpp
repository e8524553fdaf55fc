#pragma once
// Fixtures for the self-update tests: a test certificate authority and a server certificate for
// 127.0.0.1 (made with openssl), minisign key pairs (made with minisign), and an https release
// host on 127.0.0.1 serving files from memory. Everything lives in one temporary folder that is
// removed afterwards; the authority is trusted only by the tests that pass its file.

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace veltrane::test {

// Runs a shell command with its output discarded; true when it exits with 0.
bool run_quietly(const std::string& command);

// A fresh folder under /tmp, removed with everything in it by the destructor.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct TestCertificates {
    std::filesystem::path ca_file;     // the authority's certificate (PEM)
    std::filesystem::path server_cert; // for IP 127.0.0.1 only, signed by the authority
    std::filesystem::path server_key;
};

// Makes an authority and a server certificate in `folder`; empty paths when openssl fails.
TestCertificates make_test_certificates(const std::filesystem::path& folder);

struct SigningKey {
    std::filesystem::path public_key_file;
    std::filesystem::path secret_key_file;
    std::string pubkey_setting; // base64 of the public key file, as the launcher is given it
};

// A password-less minisign key pair in `folder` named `name`.
SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name);

// The signature file text for `file` (legacy: the "Ed" algorithm over the file itself).
std::string sign_file(const SigningKey& key, const std::filesystem::path& file, bool legacy,
                      const std::string& trusted_comment = "timestamp:0 file:package");

std::string base64(std::string_view bytes);

// An https server on 127.0.0.1 (port chosen by the system) answering GET for the files and
// redirects it holds (404 otherwise). Stopped and joined by the destructor.
class ReleaseHost {
  public:
    explicit ReleaseHost(const TestCertificates& certificates);
    ~ReleaseHost();
    ReleaseHost(const ReleaseHost&) = delete;
    ReleaseHost& operator=(const ReleaseHost&) = delete;

    void put(const std::string& path, std::string body);
    void redirect(const std::string& path, std::string location); // answered with 302
    // A body that never ends at `path` (support/endless_body.hpp), chunked or under a length.
    void endless(const std::string& path, std::optional<std::uint64_t> announced_length);
    // Ends the endless bodies (their connections close).
    void stop_endless() { stopping_ = true; }
    void start();
    std::string url(const std::string& path) const;
    int requests() const { return requests_; }

  private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::map<std::string, std::string> redirects_;
    std::map<std::string, std::optional<std::uint64_t>> endless_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
};

} // namespace veltrane::test

#include "support/update_release_host.hpp"

#include "support/endless_body.hpp"
#include "support/test_env.hpp"

#include <cstdlib>
#include <fstream>
#include <sodium.h>
#include <sstream>

namespace veltrane::test {
namespace {

std::string quoted(const std::filesystem::path& p) {
    // Appended rather than "'" + ...: GCC 12 warns (-Wrestrict) on a literal before a string.
    std::string out = "'";
    out += p.string(); // scratch paths hold no quotes
    out += "'";
    return out;
}

std::string read_whole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

bool run_quietly(const std::string& command) {
    // Input comes from /dev/null, so a command that would prompt reads end of input instead of
    // waiting on the test's terminal.
    return std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) == 0;
}

ScratchFolder::ScratchFolder() {
    path_ = make_temp_folder("kess-updater-test-");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TestCertificates make_test_certificates(const std::filesystem::path& folder) {
    // The authority's key, the signing request and the extension file stay in the folder beside
    // the three returned files.
    TestCertificates c{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
    auto ca_key = folder / "ca.key";
    auto csr = folder / "server.csr";
    auto ext = folder / "server.ext";
    std::ofstream(ext) << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                          "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n";
    const std::string ec_key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The three steps run in order and stop at the first failure: a self-signed authority, then
    // the server key and request, then the request signed by the authority with the extension
    // file.
    bool ok = run_quietly("openssl req -x509 " + ec_key + " -keyout " + quoted(ca_key) + " -out " +
                          quoted(c.ca_file) +
                          " -days 2 -subj '/CN=Kess Test Authority'"
                          " -addext basicConstraints=critical,CA:TRUE"
                          " -addext keyUsage=critical,keyCertSign,cRLSign") &&
              run_quietly("openssl req " + ec_key + " -keyout " + quoted(c.server_key) + " -out " +
                          quoted(csr) + " -subj '/CN=127.0.0.1'") &&
              run_quietly("openssl x509 -req -in " + quoted(csr) + " -CA " + quoted(c.ca_file) +
                          " -CAkey " + quoted(ca_key) + " -CAcreateserial -days 2 -out " +
                          quoted(c.server_cert) + " -extfile " + quoted(ext));
    return ok ? c : TestCertificates{};
}

SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name) {
    SigningKey k{folder / (name + ".pub"), folder / (name + ".key"), {}};
    // -W makes the secret key password-less and -f overwrites an existing pair; when minisign
    // fails, pubkey_setting stays empty.
    if (run_quietly("minisign -G -f -W -p " + quoted(k.public_key_file) + " -s " +
                    quoted(k.secret_key_file)))
        k.pubkey_setting = base64(read_whole(k.public_key_file));
    return k;
}

std::string sign_file(const SigningKey& key, const std::filesystem::path& file, bool legacy,
                      const std::string& trusted_comment) {
    auto sig = std::filesystem::path(file.string() + ".minisig");
    std::error_code ec;
    // Any earlier signature file is removed first, so the text read afterwards can only have been
    // written by this run.
    std::filesystem::remove(sig, ec);
    if (!run_quietly("minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                     quoted(key.secret_key_file) + " -m " + quoted(file) + " -x " + quoted(sig) +
                     " -t '" + trusted_comment + "'"))
        return {};
    return read_whole(sig);
}

std::string base64(std::string_view bytes) {
    // The encoded length counts the terminating zero: 3 bytes give 4 characters plus 1, and the
    // resize below leaves 4.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating zero
    return out;
}

ReleaseHost::ReleaseHost(const TestCertificates& certificates)
    : server_(certificates.server_cert.c_str(), certificates.server_key.c_str()) {
    // A short keep-alive and bounded read and write timeouts keep a stalled client from holding
    // the server for long.
    server_.set_keep_alive_timeout(1);
    server_.set_read_timeout(5, 0);
    server_.set_write_timeout(5, 0);
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        // Counted before any lookup, so redirects and 404 answers are counted as well.
        ++requests_;
        std::lock_guard lock(mutex_);
        // Redirects are checked first, then endless bodies, then stored files, so a path
        // registered in more than one map gets the earliest of these answers.
        if (auto moved = redirects_.find(req.path); moved != redirects_.end()) {
            res.set_redirect(moved->second, 302);
            return;
        }
        if (auto body = endless_.find(req.path); body != endless_.end()) {
            serve_endless_body(res, body->second, stopping_);
            return;
        }
        auto it = files_.find(req.path);
        if (it == files_.end()) {
            res.status = 404;
            return;
        }
        res.set_content(it->second, "application/octet-stream");
    });
}

ReleaseHost::~ReleaseHost() {
    // stopping_ is set before stop so that endless bodies end and their handlers return, letting
    // the server thread finish before the join.
    stopping_ = true;
    server_.stop();
    if (thread_.joinable())
        thread_.join();
}

void ReleaseHost::put(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(body);
}

void ReleaseHost::redirect(const std::string& path, std::string location) {
    std::lock_guard lock(mutex_);
    redirects_[path] = std::move(location);
}

void ReleaseHost::endless(const std::string& path, std::optional<std::uint64_t> announced_length) {
    std::lock_guard lock(mutex_);
    endless_[path] = announced_length;
}

void ReleaseHost::start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return; // requests then fail to connect, and the test says so
    // The loop below lets a request made right after start find the server accepting, waiting at
    // most 30 seconds.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string ReleaseHost::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

} // namespace veltrane::test

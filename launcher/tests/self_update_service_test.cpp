/*
 * Drives the updater's calls from check to install against a local https release host, using a
 * certificate authority and signing keys made once for the whole suite. Each test puts a release
 * document and a package on the host, calls handle_updater_call_with with the fixture's
 * UpdateTable and waits on a promise for the reply. A check answers with a handle object whose rid
 * names the update in the later download and install calls. The package is a shell script that
 * writes a marker file, so an install shows as that marker and as the exit code handed to the app.
 * A refused update must leave no marker, no exit and an empty downloads folder.
 */
#include "self_update/package_download.hpp"
#include "self_update/self_update.hpp"
#include "self_update/updater_calls.hpp"
#include "support/deep_json.hpp"
#include "support/update_release_host.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace veltrane {
namespace {

using self_update::UpdaterSettings;
using self_update::UpdateTable;

// What the suite shares: one authority with its server certificate, the launcher's signing key
// and a key the launcher does not trust.
struct SharedFixtures {
    // Declared first because members are built in declaration order, and the certificates and keys
    // below are written into this folder.
    test::ScratchFolder folder;
    test::TestCertificates certificates = test::make_test_certificates(folder.path());
    test::SigningKey trusted = test::make_signing_key(folder.path(), "trusted");
    test::SigningKey stranger = test::make_signing_key(folder.path(), "stranger");
};

SharedFixtures& shared() {
    // A function-local static is built once, on first use, so each test of the suite reuses the
    // same authority and keys.
    static SharedFixtures f;
    return f;
}

// Filled by the app's callbacks and read by the test, each side holding the mutex.
struct HostRecord {
    std::mutex mutex;
    // Callback id and payload of each delivered event, in arrival order.
    std::vector<std::pair<std::uint64_t, std::string>> deliveries;
    // The codes passed to the app's exit.
    std::vector<int> exits;
};

class UpdaterServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty path means the generator failed; each test stops here with the reason.
        ASSERT_FALSE(shared().certificates.ca_file.empty()) << "openssl could not make the CA";
        ASSERT_FALSE(shared().trusted.pubkey_setting.empty()) << "minisign could not make keys";
        std::filesystem::create_directories(downloads());
        std::filesystem::create_directories(scratch.path() / "build");
        // Each test gets a fresh host, empty until the test puts its files on it.
        host.start();
    }

    std::filesystem::path downloads() const { return scratch.path() / "downloads"; }
    std::filesystem::path marker() const { return scratch.path() / "installer-ran"; }

    UpdaterSettings settings() const {
        UpdaterSettings s;
        // Tests put their release document at this address.
        s.endpoints = {host.url("/kess-launcher/latest.json")};
        s.pubkey = shared().trusted.pubkey_setting;
        s.platform_key = "linux-x86_64";
        // Offers must be newer than this version to count as an update.
        s.current_version = "1.2.3";
        // Makes the test authority's certificate trusted; UntrustedAuthority clears this to show
        // the refusal.
        s.ca_file = shared().certificates.ca_file.string();
        s.temp_root = downloads();
        return s;
    }

    // A stand-in installer: a shell script that records that it ran.
    std::filesystem::path write_installer() {
        auto file = scratch.path() / "build" / "kess-launcher-setup.sh";
        // When run, the script writes "installed" into the marker file, whose path is quoted in
        // single quotes.
        std::ofstream(file) << "#!/bin/sh\necho installed > '" << marker().string() << "'\n";
        return file;
    }

    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::shared_ptr<const AppHandle> updater_app() {
        auto app = std::make_shared<AppHandle>();
        // Records each event the updater delivers, under the record's mutex.
        app->call_back = [this](std::uint64_t id, const std::string& payload) {
            std::lock_guard lock(record.mutex);
            record.deliveries.emplace_back(id, payload);
        };
        // Records the exit code the updater asks for after an install.
        app->exit = [this](int code) {
            std::lock_guard lock(record.mutex);
            record.exits.push_back(code);
        };
        return app;
    }

    CommandResult call(const UpdaterSettings& s, std::string_view command,
                       const std::string& args_json = "{}") {
        auto args = json::parse(args_json);
        EXPECT_TRUE(args.has_value());
        auto promise = std::make_shared<std::promise<CommandResult>>();
        auto future = promise->get_future();
        // The reply comes through the callback, which holds the promise by shared_ptr, so a reply
        // arriving after the 60 s wait still finds it alive.
        handle_updater_call_with(
            s, table, command, *args,
            [promise](CommandResult r) { promise->set_value(std::move(r)); }, updater_app());
        // A hang becomes an error reply instead of blocking the test.
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            return std::unexpected("no reply within 60 s");
        return future.get();
    }

    bool marker_appears() const {
        // Polls every 20 ms for up to 10 s, since the script may write the marker only after the
        // reply has come.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(marker()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void expect_nothing_installed() {
        // The pause gives a wrongly started installer time to write its marker before the absence
        // is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(std::filesystem::exists(marker()));
        std::lock_guard lock(record.mutex);
        EXPECT_TRUE(record.exits.empty());
        EXPECT_TRUE(std::filesystem::is_empty(downloads())) << "a refused package was kept";
    }

    // A document with notes "Fixes" and a fixed pub_date; `platforms_json` is inserted as the
    // value of "platforms".
    static std::string document(const std::string& version, const std::string& platforms_json) {
        return R"({"version":")" + version +
               R"(","notes":"Fixes","pub_date":"2024-05-01T12:00:00Z","platforms":)" +
               platforms_json + "}";
    }

    static std::string entry(const std::string& url, const std::string& signature) {
        // Written through the JSON writer, so url and signature are escaped.
        return json::write_compact({{"url", url}, {"signature", signature}});
    }

    test::ScratchFolder scratch;
    test::ReleaseHost host{shared().certificates};
    // Holds the updates a check hands out, so that later calls of the same test find them by rid.
    UpdateTable table;
    HostRecord record;
};

struct InstallCase {
    const char* name;
    const char* offered; // as the document writes it
    const char* handle_version;
    bool legacy_signature; // "Ed" over the file itself
    bool top_level;        // url and signature at the top level, no `platforms`
    bool two_steps;        // download, then install
    bool redirected;       // the package address answers with a redirect to https
};

class NewerLauncher : public UpdaterServiceTest,
                      public ::testing::WithParamInterface<InstallCase> {};

TEST_P(NewerLauncher, IsDownloadedVerifiedAndInstalled) {
    const auto& c = GetParam();
    auto installer = write_installer();
    auto package = read(installer);
    // The signature file goes into the document base64-encoded.
    auto signature = test::base64(test::sign_file(shared().trusted, installer, c.legacy_signature));
    host.put("/kess-launcher/1.2.4/kess-launcher-setup.sh", package);
    auto url = host.url("/kess-launcher/1.2.4/kess-launcher-setup.sh");
    // The document then names an address that answers with a redirect to the real package.
    if (c.redirected) {
        host.redirect("/download/latest-setup.sh", url);
        url = host.url("/download/latest-setup.sh");
    }
    // A top-level document carries `name` with url and signature and no pub_date or notes;
    // otherwise the windows entry points at url + ".exe" with signature "AAAA", which must not be
    // read for linux.
    std::string doc =
        c.top_level ? R"({"name":")" + std::string(c.offered) + R"(","url":")" + url +
                          R"(","signature":")" + signature + "\"}"
                    : document(c.offered, "{\"windows-x86_64\":" + entry(url + ".exe", "AAAA") +
                                              ",\"linux-x86_64\":" + entry(url, signature) + "}");
    host.put("/kess-launcher/latest.json", doc);

    auto checked = call(settings(), "check");
    ASSERT_TRUE(checked.has_value()) << checked.error();
    auto handle = json::parse(*checked);
    ASSERT_TRUE(handle.has_value());
    ASSERT_EQ(handle->kind, json::Kind::object) << *checked;
    EXPECT_EQ(json::find_last(*handle, "currentVersion")->text, "1.2.3");
    // The handle carries the version without its leading v: "v1.2.4" gives "1.2.4" and "vv2.0.0"
    // gives "2.0.0".
    EXPECT_EQ(json::find_last(*handle, "version")->text, c.handle_version);
    if (c.top_level) {
        // The top-level document has no pub_date or notes, so date and body are null.
        EXPECT_EQ(json::find_last(*handle, "date")->kind, json::Kind::null);
        EXPECT_EQ(json::find_last(*handle, "body")->kind, json::Kind::null);
    } else {
        EXPECT_EQ(json::find_last(*handle, "date")->text, "2024-05-01T12:00:00Z");
        EXPECT_EQ(json::find_last(*handle, "body")->text, "Fixes");
    }
    auto rid = json::find_last(*handle, "rid")->unsigned_integer;
    // onEvent 7 is the callback id that every delivered event must carry, as checked below.
    auto args = "{\"rid\":" + std::to_string(rid) + ",\"onEvent\":7}";

    if (c.two_steps) {
        auto downloaded = call(settings(), "download", args);
        ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
        EXPECT_EQ(*downloaded, "null");
        EXPECT_FALSE(std::filesystem::exists(marker())) << "download alone must not install";
        auto installed = call(settings(), "install", "{\"rid\":" + std::to_string(rid) + "}");
        ASSERT_TRUE(installed.has_value()) << installed.error();
    } else {
        auto installed = call(settings(), "download_and_install", args);
        ASSERT_TRUE(installed.has_value()) << installed.error();
        EXPECT_EQ(*installed, "null");
    }

    EXPECT_TRUE(marker_appears()) << "the installer did not run";
    std::lock_guard lock(record.mutex);
    // The install asks the app to exit exactly once, with code 0.
    EXPECT_EQ(record.exits, std::vector<int>{0});
    // At least Started, one Progress and Finished.
    ASSERT_GE(record.deliveries.size(), 3u);
    std::uint64_t progressed = 0;
    for (const auto& [id, payload] : record.deliveries) {
        EXPECT_EQ(id, 7u);
        auto event = json::parse(payload);
        ASSERT_TRUE(event.has_value());
        // Every Progress chunk is summed; the sum must equal the package's size in bytes.
        if (json::find_last(*event, "event")->text == "Progress")
            progressed +=
                json::find_last(*json::find_last(*event, "data"), "chunkLength")->unsigned_integer;
    }
    // The first event announces the full package length; the last is Finished with no data.
    EXPECT_EQ(record.deliveries.front().second,
              "{\"event\":\"Started\",\"data\":{\"contentLength\":" +
                  std::to_string(package.size()) + "}}");
    EXPECT_EQ(record.deliveries.back().second, "{\"event\":\"Finished\"}");
    EXPECT_EQ(progressed, package.size());
}

// Cases differ in version spelling, legacy signature, top-level entry, the two-step download and
// install, and a package reached through an https redirect.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewerLauncher,
    ::testing::Values(InstallCase{"Prehashed", "1.2.4", "1.2.4", false, false, false, false},
                      InstallCase{"LeadingV", "v1.2.4", "1.2.4", false, false, false, false},
                      InstallCase{"LegacySignature", "1.3.0", "1.3.0", true, false, false, false},
                      InstallCase{"TopLevelEntry", "vv2.0.0", "2.0.0", false, true, false, false},
                      InstallCase{"DownloadThenInstall", "1.2.4", "1.2.4", false, false, true,
                                  false},
                      InstallCase{"HttpsRedirect", "1.2.4", "1.2.4", false, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

class NotNewerLauncher : public UpdaterServiceTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(NotNewerLauncher, GivesNoUpdate) {
    host.put("/kess-launcher/latest.json",
             document(GetParam(),
                      "{\"linux-x86_64\":" + entry(host.url("/p.sh"), test::base64("x")) + "}"));
    auto checked = call(settings(), "check");
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(*checked, "null");
}

// Each version is at most 1.2.3 once a leading v is dropped: build metadata such as "+build.7"
// does not make a version newer, and a pre-release such as "1.2.3-rc.1" ranks below its release
// under semantic versioning.
INSTANTIATE_TEST_SUITE_P(Versions, NotNewerLauncher,
                         ::testing::Values("1.2.3", "v1.2.3", "1.2.3+build.7", "1.2.2",
                                           "1.2.3-rc.1", "0.99.99", "v1.1.9"));

// Each value names one departure from a valid release that the test below applies.
enum class Fault {
    other_key,
    damaged_package,
    signature_not_base64,
    tampered_trusted_comment,
    no_platform_entry,
    http_endpoint,
    http_package,
    redirect_to_http,
    host_name_mismatch,
    untrusted_authority,
    package_too_large,
    package_missing,
    bad_pub_date,
};

struct RefusedCase {
    const char* name;
    Fault fault;
    // Whether the refusal comes from check or from download_and_install.
    bool fails_at_check;
    const char* error_part;
};

class RefusedUpdate : public UpdaterServiceTest,
                      public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedUpdate, InstallsNothingAndKeepsNothing) {
    const auto& c = GetParam();
    auto s = settings();
    auto installer = write_installer();
    const test::SigningKey& signer =
        c.fault == Fault::other_key ? shared().stranger : shared().trusted;
    auto signature_file = test::sign_file(signer, installer, false);
    auto package = read(installer);
    // Inserted before the last character, the script's final newline, so the file still runs but
    // no longer matches what was signed.
    if (c.fault == Fault::damaged_package)
        package.insert(package.size() - 1, " # changed");
    if (c.fault == Fault::tampered_trusted_comment) {
        // The prefix "\ntrusted comment: " is 18 characters, so the insertion lands at the start
        // of the comment's text, leaving the signature lines as they were.
        auto at = signature_file.find("\ntrusted comment: ") + 18;
        signature_file.insert(at, "version:9.9.9 ");
    }
    auto signature = c.fault == Fault::signature_not_base64 ? std::string("not base64 at all!")
                                                            : test::base64(signature_file);
    host.put("/pkg/kess-launcher-setup.sh", package);
    auto port = host.url("").substr(host.url("").rfind(':') + 1);
    host.redirect("/pkg/moved", "http://127.0.0.1:" + port + "/pkg/kess-launcher-setup.sh");
    // The http package address points at port 1; the refusal is expected from its scheme alone.
    auto url = c.fault == Fault::http_package      ? "http://127.0.0.1:1/pkg/kess-launcher-setup.sh"
               : c.fault == Fault::package_missing ? host.url("/pkg/missing.sh")
               : c.fault == Fault::redirect_to_http ? host.url("/pkg/moved")
                                                    : host.url("/pkg/kess-launcher-setup.sh");
    auto platform = c.fault == Fault::no_platform_entry ? "windows-x86_64" : "linux-x86_64";
    auto doc =
        document("1.2.4", "{\"" + std::string(platform) + "\":" + entry(url, signature) + "}");
    // 20 is the length of the date text it replaces.
    if (c.fault == Fault::bad_pub_date)
        doc.replace(doc.find("2024-05-01T12:00:00Z"), 20, "2024-05-01 noon");
    host.put("/kess-launcher/latest.json", doc);

    // The substring after the last ':' is "port/kess-launcher/latest.json", so only the scheme
    // becomes http.
    if (c.fault == Fault::http_endpoint)
        s.endpoints[0] = "http://127.0.0.1:" + s.endpoints[0].substr(s.endpoints[0].rfind(':') + 1);
    if (c.fault == Fault::host_name_mismatch)
        s.endpoints[0].replace(s.endpoints[0].find("127.0.0.1"), 9, "localhost");
    if (c.fault == Fault::untrusted_authority)
        s.ca_file.clear(); // the system store does not know the test authority
    if (c.fault == Fault::package_too_large)
        s.max_package_bytes = package.size() - 1;

    auto checked = call(s, "check");
    if (c.fails_at_check) {
        ASSERT_FALSE(checked.has_value()) << *checked;
        EXPECT_NE(checked.error().find(c.error_part), std::string::npos) << checked.error();
        if (c.fault == Fault::http_endpoint) {
            // An http endpoint is refused before any request reaches the host.
            EXPECT_EQ(host.requests(), 0);
        }
    } else {
        ASSERT_TRUE(checked.has_value()) << checked.error();
        auto handle = json::parse(*checked);
        ASSERT_TRUE(handle.has_value());
        auto rid = json::find_last(*handle, "rid")->unsigned_integer;
        auto result =
            call(s, "download_and_install", "{\"rid\":" + std::to_string(rid) + ",\"onEvent\":1}");
        ASSERT_FALSE(result.has_value()) << *result;
        EXPECT_NE(result.error().find(c.error_part), std::string::npos) << result.error();
    }
    // Whichever step refused, nothing may have been installed or kept.
    expect_nothing_installed();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RefusedUpdate,
    ::testing::Values(
        RefusedCase{"OtherKey", Fault::other_key, false, "not with the launcher's update key"},
        RefusedCase{"DamagedPackage", Fault::damaged_package, false, "does not match"},
        RefusedCase{"SignatureNotBase64", Fault::signature_not_base64, false, "not valid base64"},
        RefusedCase{"TamperedTrustedComment", Fault::tampered_trusted_comment, false,
                    "trusted comment does not verify"},
        RefusedCase{"NoPlatformEntry", Fault::no_platform_entry, true,
                    "no package for platform `linux-x86_64`"},
        RefusedCase{"HttpEndpoint", Fault::http_endpoint, true, "must be an https address"},
        RefusedCase{"HttpPackage", Fault::http_package, false, "must come from an https address"},
        RefusedCase{"RedirectToHttp", Fault::redirect_to_http, false,
                    "Package download failed: refused a redirect from https to http"},
        RefusedCase{"HostNameMismatch", Fault::host_name_mismatch, true, "Release document"},
        RefusedCase{"UntrustedAuthority", Fault::untrusted_authority, true, "certificate"},
        RefusedCase{"PackageTooLarge", Fault::package_too_large, false, "larger than"},
        RefusedCase{"PackageMissing", Fault::package_missing, false, "404 Not Found"},
        RefusedCase{"BadPubDate", Fault::bad_pub_date, true, "RFC 3339"}),
    [](const auto& info) { return std::string(info.param.name); });

// A package body that never ends: without an announced length it is refused before the body,
// as one announced longer than the cap is; nothing is kept either way.
struct EndlessCase {
    const char* name;
    // No value: the body is sent without an announced length.
    std::optional<std::uint64_t> announced_length;
    const char* error;
};

class EndlessPackage : public UpdaterServiceTest,
                       public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessPackage, EndsBeforeTheBodyAndKeepsNothing) {
    host.endless("/pkg/endless.sh", GetParam().announced_length);
    std::vector<std::string> events;
    // Run on its own thread so that a download that never ends can be cut off below.
    auto done = std::async(std::launch::async, [&] {
        return self_update::download_package(settings(), host.url("/pkg/endless.sh"),
                                             [&](const std::string& e) { events.push_back(e); });
    });
    // Against a hang only: the refusal comes with the response head.
    bool in_time = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!in_time)
        host.stop_endless();
    auto r = done.get();
    ASSERT_TRUE(in_time) << "the package download was still running after 20 s";
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), GetParam().error);
    // No event at all, not even Started: the refusal comes before any of the body is read.
    EXPECT_TRUE(events.empty()) << events.front();
    EXPECT_TRUE(std::filesystem::is_empty(downloads()));
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, EndlessPackage,
    ::testing::Values(EndlessCase{"Chunked", std::nullopt,
                                  "Package download failed: the server did not announce the "
                                  "package's length"},
                      EndlessCase{"UnderAHugeLength", 1'000'000'000'000'000,
                                  "The update package is larger than 536870912 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The offer is correctly signed but equals the current 1.2.3, so only the version check can refuse
// it, and it must do so even when install_package is called directly.
TEST_F(UpdaterServiceTest, NeverInstallsAVersionThatIsNotNewer) {
    auto installer = write_installer();
    auto folder = downloads() / "held";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(installer, folder / "setup.sh");
    self_update::ReleaseOffer offer;
    offer.version = *self_update::parse_version("1.2.3");
    offer.version_text = "1.2.3";
    offer.signature = test::base64(test::sign_file(shared().trusted, folder / "setup.sh", false));
    auto r = self_update::install_package(settings(), offer, {folder, folder / "setup.sh"});
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("not newer"), std::string::npos) << r.error();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(marker()));
}

struct CallCase {
    const char* name;
    const char* command;
    const char* args;
    const char* error_part;
};

class UpdaterCallRefused : public UpdaterServiceTest,
                           public ::testing::WithParamInterface<CallCase> {};

TEST_P(UpdaterCallRefused, AnswersAClearError) {
    const auto& c = GetParam();
    auto r = call(settings(), c.command, c.args);
    ASSERT_FALSE(r.has_value()) << *r;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
}

// An unsupported command, a rid the table does not hold, a missing rid and a rid given as text.
INSTANTIATE_TEST_SUITE_P(
    Calls, UpdaterCallRefused,
    ::testing::Values(
        CallCase{"UnknownCommand", "relaunch", "{}", "plugin:updater|relaunch is not supported"},
        CallCase{"UnknownHandle", "download_and_install", "{\"rid\":99}", "No update with rid 99"},
        CallCase{"MissingHandle", "install", "{}", "missing field `rid`"},
        CallCase{"HandleNotANumber", "download", "{\"rid\":\"1\"}", "field `rid`"}),
    [](const auto& info) { return std::string(info.param.name); });

// The release document may nest as deeply as the JSON reader allows; one level more, or a
// document deep enough to exhaust the stack, is refused with the reason.
TEST_F(UpdaterServiceTest, ReleaseDocumentsDeeperThanTheLimitAreRefused) {
    const std::string doc =
        document("1.2.4", "{\"linux-x86_64\":" + entry(host.url("/p.sh"), test::base64("x")) + "}");
    // A member nested exactly to json::max_depth is still accepted, and the check then offers an
    // update.
    host.put("/kess-launcher/latest.json", test::with_deep_member(doc, json::max_depth));
    auto checked = call(settings(), "check");
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_NE(*checked, "null");
    // One level more, and 450000 nested arrays, both have to give the depth refusal rather than
    // exhaust the stack.
    for (const auto& body :
         {test::with_deep_member(doc, json::max_depth + 1), test::nested_arrays(450'000)}) {
        host.put("/kess-launcher/latest.json", body);
        auto r = call(settings(), "check");
        ASSERT_FALSE(r.has_value()) << *r;
        EXPECT_EQ(r.error(), "Failed to read the release document: document nested deeper than "
                             "512 levels");
    }
}

TEST_F(UpdaterServiceTest, InstallBeforeDownloadIsRefused) {
    host.put("/kess-launcher/latest.json",
             document("1.2.4", "{\"linux-x86_64\":" + entry(host.url("/p.sh"), "AAAA") + "}"));
    auto checked = call(settings(), "check");
    ASSERT_TRUE(checked.has_value()) << checked.error();
    auto rid = json::find_last(*json::parse(*checked), "rid")->unsigned_integer;
    auto r = call(settings(), "install", "{\"rid\":" + std::to_string(rid) + "}");
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("not been downloaded"), std::string::npos) << r.error();
    // A refused install keeps nothing and starts nothing.
    expect_nothing_installed();
}

} // namespace
} // namespace veltrane

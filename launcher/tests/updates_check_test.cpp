/*
 * Tests the update check against a local CDN fixture. Each test publishes one or more builds on a
 * channel, may write an installed manifest into a temporary install folder, then calls
 * check_updates through an UpdateContext. It then compares the UpdateInfo, its compact JSON or the
 * exact error text. Parameterised suites cover how channel names are mapped, the launcher-version
 * gate, the manifest size cap and the failing steps with their message prefixes. Two tests use an
 * unreachable port or a scripted server instead of the fixture. StartupTest drives the startup
 * check with an injected context factory and a recorder for the events it sends.
 */
#include "commands/game_builds/installed_manifest.hpp"
#include "commands/updates/manifest_fetch.hpp"
#include "commands/updates/startup_update_check.hpp"
#include "commands/updates/update_check.hpp"
#include "commands/updates/update_commands.hpp"
#include "support/cdn_fixture.hpp"
#include "support/deep_json.hpp"
#include "support/scripted_http_server.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using namespace std::chrono_literals;
using test::CdnFixture;
using test::Fault;
using test::SampleFile;

// Three files, so a check with nothing installed plans 3, the count several tests expect; only
// data/a.pak has the third field set.
const std::vector<SampleFile> sample_files = {
    {"Veltrane.exe", "game program", false, ""},
    {"data/a.pak", std::string(40000, 'a'), true, ""},
    {"data/b.pak", "bbbb", false, ""},
};

// `never`: a reply held until the fixture stops; held_reply_limits end the wait for it, and
// the pointer before a held manifest still arrives within them (a loopback answer takes
// milliseconds, 5 s holds on a busy machine).
constexpr std::chrono::milliseconds never = std::chrono::hours(1);
// Given to http::make_client only for FailCase entries marked held, so those cases end within
// seconds rather than waiting on the one-hour delay.
constexpr http::Timeouts held_reply_limits{5000ms, 5000ms};

// Fixture for most check tests: each test gets its own CDN, its own empty install folder and a
// context built from both.
struct CheckTest : ::testing::Test {
    CdnFixture cdn;
    test::TempFolder install;
    // Declared after cdn and install because its initializer reads both, and members are
    // initialised in declaration order.
    UpdateContext context{cdn.cdn_url(), *http::make_client(), install.path()};

    // Writes the manifest's JSON to installed_manifest.json in the install folder, the record that
    // check_updates and get_installed_version read as the current install.
    void install_manifest(const BuildManifest& m) {
        test::write_text(install.path() / "installed_manifest.json", build_manifest_to_json(m));
    }
    // Sum of compressed_size over the manifest's files, which is the expected download_size when
    // every file is planned.
    std::uint64_t compressed_sum(const BuildManifest& m) {
        std::uint64_t n = 0;
        for (const auto& f : m.files)
            n += f.compressed_size;
        return n;
    }
};

// With no record in the install folder, the check reports "not installed", plans all three files
// and sums their compressed sizes.
TEST_F(CheckTest, NothingInstalledPlansEveryFile) {
    auto m = cdn.publish("stable", "2.0.0", sample_files);
    auto info = check_updates(context, "stable");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(*info, (UpdateInfo{true, "not installed", "2.0.0", compressed_sum(m), 3, false,
                                 std::nullopt}));
    // The ordered JSON pins the key order, from available first to min_launcher_version last, and
    // writes an absent minimum as null.
    EXPECT_EQ(json::write_compact(update_info_to_ordered(*info)),
              R"({"available":true,"current_version":"not installed","latest_version":"2.0.0",)"
              R"("download_size":)" +
                  std::to_string(compressed_sum(m)) +
                  R"(,"files_to_update":3,"requires_launcher_update":false,)"
                  R"("min_launcher_version":null})");
}

// When the installed version equals the pointer's version, the check stops after latest.json: no
// manifest request, and zero files and bytes.
TEST_F(CheckTest, TheSameVersionIsCurrentWithoutFetchingTheManifest) {
    auto m = cdn.publish("stable", "2.0.0", sample_files);
    install_manifest(m);
    auto info = check_updates(context, "stable");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(*info, (UpdateInfo{false, "2.0.0", "2.0.0", 0, 0, false, std::nullopt}));
    EXPECT_EQ(cdn.requested_paths(), std::vector<std::string>{"/stable/latest.json"});
}

// Both documents may nest as deeply as the JSON reader allows; one level more fails the check
// (see CheckFailure below).
TEST_F(CheckTest, DocumentsNestedUpToTheLimitAreRead) {
    auto m = cdn.publish("stable", "2.0.0", sample_files);
    cdn.put("/stable/latest.json",
            test::with_deep_member(R"({"version":"2.0.0","manifest_url":"2.0.0/manifest.json"})",
                                   json::max_depth));
    cdn.put("/stable/2.0.0/manifest.json",
            test::with_deep_member(build_manifest_to_json(m), json::max_depth));
    // The nesting reaches exactly json::max_depth in both documents, and the check still plans all
    // three files.
    auto info = check_updates(context, "stable");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->files_to_update, 3u);
}

// Only data/b.pak differs between 1.0.0 and 1.1.0, so the plan holds one file whose size is that
// entry's compressed_size.
TEST_F(CheckTest, OnlyChangedFilesArePlannedAndAnEmptyPlanIsStillAnUpdate) {
    auto old = cdn.publish("stable", "1.0.0", sample_files);
    auto files = sample_files;
    files[2].content = "changed";
    auto m = cdn.publish("stable", "1.1.0", files);
    install_manifest(old);
    auto info = check_updates(context, "stable");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(*info, (UpdateInfo{true, "1.0.0", "1.1.0", m.files[2].compressed_size, 1, false,
                                 std::nullopt}));

    cdn.publish("stable", "1.2.0", sample_files); // every file as installed
    info = check_updates(context, "stable");
    ASSERT_TRUE(info) << info.error();
    // A differing version alone makes an update available, even when no file differs and nothing
    // would be downloaded.
    EXPECT_EQ(*info, (UpdateInfo{true, "1.0.0", "1.2.0", 0, 0, false, std::nullopt}));
}

// None of the four texts is a complete manifest, including one that holds only a version equal to
// the latest. Each counts as not installed, so all three files are planned.
TEST_F(CheckTest, AnUnreadableInstalledManifestCountsAsNotInstalled) {
    cdn.publish("stable", "2.0.0", sample_files);
    for (std::string text : {"", "\xEF\xBB\xBF{}", "{\"version\":\"2.0.0\"}", "\xff\xfe"}) {
        test::write_text(install.path() / "installed_manifest.json", text);
        auto info = check_updates(context, "stable");
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(info->current_version, "not installed");
        EXPECT_EQ(info->files_to_update, 3u);
        EXPECT_EQ(get_installed_version(install.path()), "not installed");
    }
}

// Without a record the answer is "not installed"; once a manifest is written, its version string
// is returned as stored.
TEST_F(CheckTest, GetInstalledVersionReadsTheRecord) {
    EXPECT_EQ(get_installed_version(install.path()), "not installed");
    install_manifest(cdn.publish("stable", "3.1.4", sample_files));
    EXPECT_EQ(get_installed_version(install.path()), "3.1.4");
}

// asked is passed to check_updates, and used is the channel whose latest.json must be the first
// request.
struct ChannelCase {
    const char* asked;
    const char* used;
};
// gtest uses this to name a case in failure output; quoting makes the empty channel visible as "".
void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << '"' << c.asked << '"';
}

class CheckChannel : public CheckTest, public ::testing::WithParamInterface<ChannelCase> {};

// Every channel gets a distinct version, "<channel>-1", so latest_version shows which pointer was
// read.
TEST_P(CheckChannel, UnknownChannelsAreStable) {
    for (auto ch : {"dev", "beta", "stable", "playtest"})
        cdn.publish(ch, std::string(ch) + "-1", sample_files);
    auto info = check_updates(context, GetParam().asked);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->latest_version, std::string(GetParam().used) + "-1");
    EXPECT_EQ(cdn.requested_paths().front(), "/" + std::string(GetParam().used) + "/latest.json");
}

// Only the exact lower-case names dev, beta, playtest and stable are kept. "Stable" with a
// capital, "nightly" and the empty string all fall back to stable.
INSTANTIATE_TEST_SUITE_P(Channels, CheckChannel,
                         ::testing::Values(ChannelCase{"dev", "dev"}, ChannelCase{"beta", "beta"},
                                           ChannelCase{"playtest", "playtest"},
                                           ChannelCase{"stable", "stable"},
                                           ChannelCase{"Stable", "stable"},
                                           ChannelCase{"nightly", "stable"},
                                           ChannelCase{"", "stable"}));

// minimum is published as the build's minimum launcher version; gate is whether the check must
// report that the launcher is too old.
struct GateCase {
    const char* minimum;
    bool gate;
};
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << '"' << c.minimum << '"';
}

class CheckGate : public CheckTest, public ::testing::WithParamInterface<GateCase> {};

// A gated build is still reported as available, but with nothing planned. min_launcher_version is
// filled only when the gate applies.
TEST_P(CheckGate, ALauncherBelowTheMinimumIsReportedNotAnError) {
    auto m = cdn.publish("stable", "2.0.0", sample_files, GetParam().minimum);
    auto info = check_updates(context, "stable");
    ASSERT_TRUE(info) << info.error();
    EXPECT_TRUE(info->available);
    EXPECT_EQ(info->requires_launcher_update, GetParam().gate) << GetParam().minimum;
    if (GetParam().gate) {
        EXPECT_EQ(info->min_launcher_version, GetParam().minimum);
        EXPECT_EQ(info->files_to_update, 0u);
        EXPECT_EQ(info->download_size, 0u);
    } else {
        EXPECT_EQ(info->min_launcher_version, std::nullopt);
        EXPECT_EQ(info->files_to_update, 3u);
    }
}

// A minimum above 1.2.3 gates, including 2.0.0-rc.1 and 1.2.3+7. 1.2.3, 1.2.3-beta and 1.0.0 do
// not gate. Forms the comparison does not accept ("v1.2.4", "1.2", empty) never gate.
INSTANTIATE_TEST_SUITE_P(Minimums, CheckGate,
                         ::testing::Values(GateCase{"1.2.4", true}, GateCase{"2.0.0-rc.1", true},
                                           GateCase{"1.2.3+7", true}, GateCase{"1.2.3", false},
                                           GateCase{"1.2.3-beta", false}, GateCase{"1.0.0", false},
                                           GateCase{"v1.2.4", false}, GateCase{"1.2", false},
                                           GateCase{"", false}));

struct CapCase {
    std::size_t bytes;
    bool chunked; // no Content-Length: only the received length tells
    bool ok;
};
void PrintTo(const CapCase& c, std::ostream* os) {
    *os << c.bytes << (c.chunked ? " received" : " announced");
}

class ManifestCap : public CheckTest, public ::testing::WithParamInterface<CapCase> {};

// The manifest is padded to exactly c.bytes. 10485760 (10 × 1024 × 1024) is accepted and one byte
// more is refused, whether the size comes from a header or only from counting a chunked body.
TEST_P(ManifestCap, TenMebibytesAreTheLimitAnnouncedOrReceived) {
    auto c = GetParam();
    auto m = cdn.publish("stable", "2.0.0", sample_files);
    auto text = build_manifest_to_json(m);
    text.resize(c.bytes, ' '); // trailing white space keeps it a valid manifest
    cdn.put("/stable/2.0.0/manifest.json", text);
    if (c.chunked)
        cdn.set_fault("/stable/2.0.0/manifest.json", Fault{.chunked = true});
    context.client = *http::make_client();
    // fetch_manifest is called directly with the manifest's address, so the pointer step plays no
    // part in the size check.
    auto r = fetch_manifest(context.client, cdn.cdn_url() + "/stable/2.0.0/manifest.json",
                            *context.reader);
    if (c.ok) {
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->files.size(), 3u);
    } else {
        // Both ways of learning the size give the same message with the same byte count.
        EXPECT_EQ(r.error(), "Manifest too large (10485761 bytes, max 10485760)");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ManifestCap,
                         ::testing::Values(CapCase{10485760, false, true},
                                           CapCase{10485761, false, false},
                                           CapCase{10485760, true, true},
                                           CapCase{10485761, true, false}));

// arrange changes the fixture after a good build is published; error_prefix is matched against the
// start of the error.
struct FailCase {
    const char* name;
    std::function<void(CdnFixture&)> arrange;
    std::string error_prefix;
    bool held = false; // a reply never comes: the client has held_reply_limits
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckFailure : public CheckTest, public ::testing::WithParamInterface<FailCase> {};

// Each case breaks exactly one step of a check that would otherwise succeed, so the error shows
// which step failed.
TEST_P(CheckFailure, FailsWithTheStepsMessage) {
    cdn.publish("stable", "2.0.0", sample_files);
    GetParam().arrange(cdn);
    if (GetParam().held)
        context.client = *http::make_client(held_reply_limits);
    auto info = check_updates(context, "stable");
    ASSERT_FALSE(info);
    // Only the prefix is compared, so messages that end with variable detail, such as a parse
    // position or a network cause, still match.
    EXPECT_EQ(info.error().substr(0, GetParam().error_prefix.size()), GetParam().error_prefix)
        << info.error();
}

// A two-file manifest whose first path is harmless and whose second is the one under test, so a
// rejection must name that second path.
BuildManifest with_path(const std::string& path) {
    BuildManifest m{
        "2.0.0", "stable", "t", std::nullopt, {{"ok", "h", 1, 1, "ok"}, {path, "h", 1, 1, "x"}},
        2,       2};
    return m;
}

// The cases follow the check's order: pointer status, parse and timing, then manifest status,
// timing, body, parse and paths, then the manifest address the pointer names. The last argument
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Steps, CheckFailure,
    ::testing::Values(
        FailCase{"PointerMissing",
                 [](CdnFixture& c) { c.set_fault("/stable/latest.json", Fault{.status = 404}); },
                 "Failed to check updates (HTTP 404 Not Found)"},
        FailCase{"PointerOddStatus",
                 [](CdnFixture& c) { c.set_fault("/stable/latest.json", Fault{.status = 599}); },
                 "Failed to check updates (HTTP 599 <unknown status code>)"},
        FailCase{"PointerNotJson", [](CdnFixture& c) { c.put("/stable/latest.json", "<html>"); },
                 "Parse error: "},
        FailCase{"PointerTooDeep",
                 [](CdnFixture& c) {
                     // One level past json::max_depth is refused with the depth message, not read.
                     c.put("/stable/latest.json",
                           test::with_deep_member(
                               R"({"version":"2.0.0","manifest_url":"2.0.0/manifest.json"})",
                               json::max_depth + 1));
                 },
                 "Parse error: document nested deeper than 512 levels"},
        FailCase{"PointerFarTooDeep",
                 [](CdnFixture& c) { c.put("/stable/latest.json", test::nested_arrays(450'000)); },
                 "Parse error: document nested deeper than 512 levels"},
        FailCase{
            "PointerStalls",
            [](CdnFixture& c) { c.set_fault("/stable/latest.json", Fault{.stall_body = true}); },
            "Parse error: ", true},
        FailCase{
            "PointerLate",
            [](CdnFixture& c) { c.set_fault("/stable/latest.json", Fault{.head_delay = never}); },
            "Network error: ", true},
        FailCase{
            "ManifestStatus",
            [](CdnFixture& c) { c.set_fault("/stable/2.0.0/manifest.json", Fault{.status = 500}); },
            "Manifest fetch failed (HTTP 500 Internal Server Error)"},
        FailCase{"ManifestLate",
                 [](CdnFixture& c) {
                     // Unlike the pointer, where a stalled body surfaces as a parse error, the
                     // manifest step tells a late head (fetch error) apart from a stalled or cut
                     // body (read error).
                     c.set_fault("/stable/2.0.0/manifest.json", Fault{.head_delay = never});
                 },
                 "Manifest fetch error: ", true},
        FailCase{"ManifestStalls",
                 [](CdnFixture& c) {
                     // A held body needs held_reply_limits to end, so this case sets held; the cut
                     // body below ends on its own.
                     c.set_fault("/stable/2.0.0/manifest.json", Fault{.stall_body = true});
                 },
                 "Manifest read error: ", true},
        FailCase{"ManifestCut",
                 [](CdnFixture& c) {
                     c.set_fault("/stable/2.0.0/manifest.json", Fault{.cut_body = true});
                 },
                 "Manifest read error: "},
        FailCase{"ManifestNotAManifest",
                 [](CdnFixture& c) { c.put("/stable/2.0.0/manifest.json", R"({"version":1})"); },
                 "Manifest parse error: "},
        FailCase{"ManifestTooDeep",
                 [](CdnFixture& c) {
                     c.put("/stable/2.0.0/manifest.json",
                           test::with_deep_member(R"({"version":"2.0.0"})", json::max_depth + 1));
                 },
                 "Manifest parse error: document nested deeper than 512 levels"},
        FailCase{"ManifestTraversal",
                 [](CdnFixture& c) {
                     // A ".." segment inside the path is refused as traversal even though the path
                     // starts inside the install folder.
                     c.put_manifest("/stable/2.0.0/manifest.json", with_path("a/../b"));
                 },
                 "Unsafe file path rejected (traversal): a/../b"},
        FailCase{"ManifestAbsolute",
                 [](CdnFixture& c) {
                     // A leading slash makes the path absolute, which is refused with its own
                     // reason.
                     c.put_manifest("/stable/2.0.0/manifest.json", with_path("/etc/x"));
                 },
                 "Unsafe file path rejected (absolute): /etc/x"},
        FailCase{"ManifestElsewhere",
                 [](CdnFixture& c) {
                     // An absolute manifest_url on a host other than the CDN's is refused before
                     // any request is made to it.
                     c.put(
                         "/stable/latest.json",
                         R"({"version":"2.0.0","manifest_url":"http://elsewhere.example/m.json"})");
                 },
                 "Invalid manifest URL: unexpected domain"},
        FailCase{"ManifestClimbs",
                 [](CdnFixture& c) {
                     // A relative manifest_url that climbs out of the channel folder is refused as
                     // path traversal.
                     c.put("/stable/latest.json",
                           R"({"version":"2.0.0","manifest_url":"../beta/m.json"})");
                 },
                 "Invalid manifest URL: path traversal detected"}),
    [](const auto& info) { return std::string(info.param.name); });

// The test expects nothing to accept connections on loopback port 1, so the pointer request itself
// fails with a network error.
TEST(CheckNetwork, NoServerIsANetworkError) {
    test::TempFolder install;
    UpdateContext context{"http://127.0.0.1:1", *http::make_client(), install.path()};
    auto info = check_updates(context, "stable");
    ASSERT_FALSE(info);
    EXPECT_TRUE(info.error().starts_with("Network error: ")) << info.error();
}

// A 404 page whose head carries a header line beginning with "HTTP/" is still a 404, not a
// latest.json.
TEST(CheckNetwork, AHeaderThatLooksLikeAStatusLineIsAHeader) {
    // Every request gets a 404 whose body would be a valid pointer naming another host, plus a
    // header named "HTTP/x" with value 200.
    test::ScriptedHttpServer server([](const test::ReceivedRequest&) {
        return test::scripted(
            404, R"({"version":"9.0.0","manifest_url":"http://elsewhere.example/m.json"})",
            {{"HTTP/x", "200"}});
    });
    test::TempFolder install;
    UpdateContext context{server.base_url(), *http::make_client(), install.path()};
    auto info = check_updates(context, "stable");
    ASSERT_FALSE(info);
    // The exact 404 message shows the status comes from the real status line and that the body is
    // never treated as a pointer.
    EXPECT_EQ(info.error(), "Failed to check updates (HTTP 404 Not Found)");
}

TEST_F(CheckTest, AnAbsoluteManifestAddressOnTheCdnHostIsFetchedAsWritten) {
    auto m = cdn.publish("stable", "2.0.0", sample_files);
    // The port is the text after the last colon of the fixture's URL; the host is written in
    // capitals in the manifest address.
    auto absolute = "http://LOCALHOST:" + cdn.cdn_url().substr(cdn.cdn_url().rfind(':') + 1) +
                    "/stable/2.0.0/manifest.json";
    cdn.put("/stable/latest.json", R"({"version":"2.0.0","manifest_url":")" + absolute + R"("})");
    // The same host in other letters: passes, and the address is used as written.
    context.cdn_url = "http://localhost:" + cdn.cdn_url().substr(cdn.cdn_url().rfind(':') + 1);
    auto info = check_updates(context, "stable");
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->latest_version, "2.0.0");
}

// run hands startup_update_check_with the settings, a factory that returns this test's context,
// and a callback that records each (event, payload) pair in sent.
struct StartupTest : CheckTest {
    std::vector<std::pair<std::string, std::string>> sent;
    void run(const LauncherSettings& s) {
        startup_update_check_with(
            s, [&]() -> std::expected<UpdateContext, std::string> { return context; },
            [&](const std::string& e, const std::string& p) { sent.emplace_back(e, p); });
    }
    LauncherSettings settings(bool auto_update, std::string channel) {
        // Only the install path, channel and auto-update flag vary between tests; the last two
        // fields stay fixed.
        return {install.path().string(), std::move(channel), auto_update, true, false};
    }
};

// A check on beta with nothing installed sends exactly one update-available event. Its payload
// equals the JSON of a fresh check on the same channel.
TEST_F(StartupTest, AnnouncesAnAvailableUpdateOnce) {
    cdn.publish("beta", "2.0.0", sample_files);
    run(settings(true, "beta"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "update-available");
    auto expected = check_updates(context, "beta");
    EXPECT_EQ(sent[0].second, json::write_compact(update_info_to_ordered(*expected)));
}

// Four runs: auto-update off makes no request, an up-to-date install makes one, a 500 makes one,
// and a pointer nested far too deep makes one. None of them sends an event or ends the test.
TEST_F(StartupTest, StaysSilentWhenOffCurrentOrFailing) {
    auto m = cdn.publish("playtest", "2.0.0", sample_files);
    run(settings(false, "playtest"));
    EXPECT_TRUE(cdn.requested_paths().empty());
    install_manifest(m);
    run(settings(true, "playtest"));
    cdn.set_fault("/playtest/latest.json", Fault{.status = 500});
    run(settings(true, "playtest"));
    cdn.clear_faults();
    cdn.put("/playtest/latest.json", test::nested_arrays(450'000)); // once ended the launcher
    run(settings(true, "playtest"));
    // Three pointer requests, one from each run with auto-update on; the first run made none.
    EXPECT_EQ(cdn.request_count("/playtest/latest.json"), 3u);
    EXPECT_TRUE(sent.empty());
}

} // namespace
} // namespace veltrane

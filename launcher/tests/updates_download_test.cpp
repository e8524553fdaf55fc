/*
 * Tests run_download_update end to end against the CDN fixture. A run reads the channel pointer
 * and the manifest, plans the files that differ from the installed record, and downloads them into
 * a staging folder beside the install folder. It then checks their hashes, moves them in and
 * writes installed_manifest.json. Tests compare the resulting folder tree, the request log and the
 * shared DownloadCounters. Fault suites assert exact errors, an unchanged install and a staging
 * folder without .kess-dl temporary files. Lower-level tests drive download_file_task, FileSink
 * with its SinkBudget, DecoderShelf and the command table directly.
 */
#include "commands/game_builds/installed_manifest.hpp"
#include "commands/updates/download/download_engine.hpp"
#include "commands/updates/download/file_sink.hpp"
#include "commands/updates/download/zstd_stream.hpp"
#include "commands/updates/download_update.hpp"
#include "dispatch/dispatch_from.hpp"
#include "main/command_table.hpp"
#include "support/cdn_fixture.hpp"
#include "support/tiny_disk.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace veltrane {
namespace {

using namespace std::chrono_literals;
using test::CdnFixture;
using test::Fault;
using test::SampleFile;
using test::Tree;

// Four files; data/old.pak exists only in this build, so moving to build_two must take it out of
// the install.
const std::vector<SampleFile> build_one = {
    {"Veltrane.exe", "game program v1", false, ""},
    {"data/a.pak", std::string(70000, 'a') + "v1", true, ""},
    {"data/b.pak", std::string(50000, 'b'), false, ""},
    {"data/old.pak", "only in v1", false, ""},
};

// Compared with build_one, Veltrane.exe changes and data/new/c.pak is new, so an update from
// build_one downloads exactly two files.
const std::vector<SampleFile> build_two = {
    {"Veltrane.exe", "game program v2", false, ""},
    {"data/a.pak", std::string(70000, 'a') + "v1", true, ""}, // unchanged
    {"data/b.pak", std::string(50000, 'b'), false, ""},       // unchanged
    {"data/new/c.pak", std::string(30000, 'c'), true, ""},    // added
};

// Maps each file path to its content and each parent prefix to "<folder>", as test::tree_of lists
// a folder. For example, "data/new/c.pak" also adds "data" and "data/new". It ends with the record
// the run should write.
Tree expected_tree(const std::vector<SampleFile>& files, const BuildManifest& m) {
    Tree t;
    for (const auto& f : files) {
        t[f.path] = f.content;
        for (auto slash = f.path.find('/'); slash != std::string::npos;
             slash = f.path.find('/', slash + 1))
            t[f.path.substr(0, slash)] = "<folder>";
    }
    t["installed_manifest.json"] = build_manifest_to_json(m);
    return t;
}

// A leftover .kess-dl file in the tree means a transfer's temporary file was not removed.
bool any_temp_file(const std::filesystem::path& dir) {
    for (const auto& [path, bytes] : test::tree_of(dir))
        if (path.ends_with(".kess-dl"))
            return true;
    return false;
}

// Fixture for the download runs. The install folder is root/Game, so the staging and rollback
// folders appear beside it under root, where tests look for them.
struct DownloadTest : ::testing::Test {
    CdnFixture cdn;
    test::TempFolder root;
    std::filesystem::path install = root.path() / "Game";
    UpdateContext context{cdn.cdn_url(), *http::make_client(), install};
    DownloadCounters counters;
    // Returned by the game-running probe that run passes in; a test sets it to act as if the game
    // were open.
    bool running = false;

    std::expected<std::string, std::string>
    run(const std::optional<std::string>& channel = "stable") {
        return run_download_update(context, channel, counters, [this] { return running; });
    }
    // Counts requests for game files only, leaving out every pointer and manifest request in the
    // log.
    std::size_t file_requests() {
        std::size_t n = 0;
        for (const auto& p : cdn.requested_paths())
            n += !p.ends_with("latest.json") && !p.ends_with("manifest.json");
        return n;
    }
};

// With no channel the run uses stable, downloads all four files once, leaves neither staging nor
// rollback behind, and records the build.
TEST_F(DownloadTest, FirstInstallFetchesVerifiesAndRecords) {
    auto m = cdn.publish("stable", "1.0.0", build_one);
    auto r = run(std::nullopt); // no channel: stable
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "1.0.0");
    EXPECT_EQ(test::tree_of(install), expected_tree(build_one, m));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "staging"));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "rollback"));
    EXPECT_EQ(file_requests(), 4u);
    // The compressed data/a.pak is published as data_a.pak.zst and fetched exactly once.
    EXPECT_EQ(cdn.request_count("/stable/1.0.0/data_a.pak.zst"), 1u);

    auto p = read_download_progress(counters);
    EXPECT_EQ(p.files_done, 4u);
    EXPECT_EQ(p.files_total, 4u);
    // downloaded_bytes counts bytes as received on the wire, so a finished run equals the
    // manifest's total_compressed, not the unpacked size.
    EXPECT_EQ(p.downloaded_bytes, m.total_compressed);
    EXPECT_EQ(p.total_bytes, m.total_compressed);
    EXPECT_EQ(json::write_compact(download_progress_to_ordered(p)),
              fmt::format(R"({{"downloaded_bytes":{0},"total_bytes":{0},"files_done":4,)"
                          R"("files_total":4,"percent":100.0}})",
                          m.total_compressed));
    EXPECT_EQ(read_installed_manifest(install), m);
}

TEST_F(DownloadTest, AnUpdateFetchesChangedFilesAndMovesDroppedOnesAway) {
    auto m1 = cdn.publish("stable", "1.0.0", build_one);
    ASSERT_TRUE(run());
    // Two things are checked here: the player's file must survive the update, and old.pak must be
    // removed.
    test::write_text(install / "saves/player.sav", "the player's own"); // listed by no build
    auto m2 = cdn.publish("stable", "2.0.0", build_two);
    auto before = cdn.requested_paths().size();
    auto r = run();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "2.0.0");
    auto expected = expected_tree(build_two, m2);
    expected["saves"] = "<folder>";
    expected["saves/player.sav"] = "the player's own";
    EXPECT_EQ(test::tree_of(install), expected);
    auto paths = cdn.requested_paths();
    // Four new requests: the pointer, the manifest and the two changed files. The two file
    // requests may arrive in either order.
    ASSERT_EQ(paths.size(), before + 4);
    EXPECT_EQ(paths[before], "/stable/latest.json");
    EXPECT_EQ(paths[before + 1], "/stable/2.0.0/manifest.json");
    EXPECT_EQ(
        std::set<std::string>(paths.begin() + before + 2, paths.end()), // side by side
        (std::set<std::string>{"/stable/2.0.0/Veltrane.exe", "/stable/2.0.0/data_new_c.pak.zst"}));
    // files_total counts only the files planned for this run, not the whole build.
    EXPECT_EQ(read_download_progress(counters).files_total, 2u);
}

// The channel pointer, the manifest and a game file, each moved elsewhere on the CDN behind a
// redirect; the manifest address the pointer names is checked as named.
class RedirectedCdn : public DownloadTest, public ::testing::WithParamInterface<int> {};

// Runs once with status 301 and once with 302. The pointer and the manifest get relative Location
// headers and the .zst file gets an absolute one.
TEST_P(RedirectedCdn, EveryReadFollowsTheRedirect) {
    auto m = cdn.publish("stable", "1.0.0", build_one);
    for (std::string path :
         {"/stable/latest.json", "/stable/1.0.0/manifest.json", "/stable/1.0.0/data_a.pak.zst"}) {
        // Copies the stored file under /moved so that the redirect target serves the same bytes.
        cdn.put("/moved" + path, test::read_text(cdn.root() / path.substr(1)));
        // Relative and absolute locations alike.
        auto location = path.ends_with(".zst") ? cdn.cdn_url() + "/moved" + path : "/moved" + path;
        cdn.set_fault(path, Fault{.status = GetParam(), .location = location});
    }
    auto r = run();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "1.0.0");
    EXPECT_EQ(test::tree_of(install), expected_tree(build_one, m));
    // The redirected game file is fetched once at its new place, so a redirect does not cause a
    // second download.
    EXPECT_EQ(cdn.request_count("/moved/stable/1.0.0/data_a.pak.zst"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Statuses, RedirectedCdn, ::testing::Values(301, 302));

// The pointer redirects to itself. Eleven requests are made, the first plus ten followed
// redirects, and then the run fails.
TEST_F(DownloadTest, TenRedirectsAreFollowedAndNoMore) {
    cdn.publish("stable", "1.0.0", build_one);
    cdn.set_fault("/stable/latest.json", Fault{.status = 302, .location = "/stable/latest.json"});
    EXPECT_FALSE(run());
    EXPECT_EQ(cdn.request_count("/stable/latest.json"), 11u);
}

// A new version with identical files downloads nothing. Progress stays all zero with percent 0.0,
// yet the record moves to 1.0.1.
TEST_F(DownloadTest, AnEmptyPlanStillRecordsTheBuild) {
    cdn.publish("stable", "1.0.0", build_one);
    ASSERT_TRUE(run());
    auto m = cdn.publish("stable", "1.0.1", build_one);
    auto before = file_requests();
    auto r = run();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "1.0.1");
    EXPECT_EQ(file_requests(), before);
    EXPECT_EQ(
        json::write_compact(download_progress_to_ordered(read_download_progress(counters))),
        R"({"downloaded_bytes":0,"total_bytes":0,"files_done":0,"files_total":0,"percent":0.0})");
    EXPECT_EQ(test::tree_of(install), expected_tree(build_one, m));
}

// Upper-casing b.pak's expected hash is enough to fail the run, so the comparison is
// case-sensitive. The error names the staged path, and the install folder stays empty.
TEST_F(DownloadTest, AHashThatDoesNotMatchStopsBeforeTheInstall) {
    auto m = cdn.publish("stable", "1.0.0", build_one);
    auto upper = m.files[2].hash_sha256;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    m.files[2].hash_sha256 = upper;
    cdn.put_manifest("/stable/1.0.0/manifest.json", m);
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), fmt::format("Hash mismatch for {}: expected {}, got {}",
                                     (root.path() / "staging" / "data/b.pak").string(), upper,
                                     test::sha256_of(build_one[2].content)));
    EXPECT_TRUE(test::tree_of(install).empty());
}

// damage corrupts the stored game file before fault is applied, so a stream can arrive intact yet
// fail to decompress.
struct FaultCase {
    const char* name;
    Fault fault;
    bool damage;
    std::string error_prefix;
};
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFault : public DownloadTest, public ::testing::WithParamInterface<FaultCase> {};

// Installs build one, then publishes a build two in which data/a.pak changed. Only that file's
// transfer is broken, and the earlier install must come through the failure as it was.
TEST_P(DownloadFault, FailsWithTheFilesMessageAndLeavesTheInstallAsItWas) {
    auto m1 = cdn.publish("stable", "1.0.0", build_one);
    ASSERT_TRUE(run());
    auto before = test::tree_of(install);
    auto files = build_two;
    files[1].content += "changed"; // a.pak is downloaded again, compressed
    cdn.publish("stable", "2.0.0", files);
    const std::string target = "/stable/2.0.0/data_a.pak.zst";
    if (GetParam().damage)
        cdn.damage(target);
    cdn.set_fault(target, GetParam().fault);
    // A file whose head or body is held ends by the head and stall limits, 5 s (a loopback answer
    // takes milliseconds); the pointer and the manifest get the launcher's own limits.
    context.client = *http::make_client({30000ms, 10000ms, 5000ms, 5000ms});
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with(GetParam().error_prefix)) << r.error();
    // The install tree is compared byte for byte with the state before the run, so partly replaced
    // files would fail this check.
    EXPECT_EQ(test::tree_of(install), before);
    EXPECT_FALSE(any_temp_file(root.path() / "staging"));
}

// The messages show the stage that failed: an HTTP status gives "Download failed", a missing head
// gives "Download error", a stalled or cut body gives "Stream error", and bad zstd gives
// "Decompress error", chunked or not.
INSTANTIATE_TEST_SUITE_P(
    Faults, DownloadFault,
    ::testing::Values(
        FaultCase{"Missing", Fault{.status = 404}, false,
                  "Download error: Download failed for data/a.pak (HTTP 404 Not Found)"},
        FaultCase{"NoHeadInTime", Fault{.head_delay = std::chrono::hours(1)}, false,
                  "Download error: Download error for data/a.pak: "},
        FaultCase{"BodyStalls", Fault{.stall_body = true}, false,
                  "Download error: Stream error for data/a.pak: "},
        FaultCase{"BodyCut", Fault{.cut_body = true}, false,
                  "Download error: Stream error for data/a.pak: "},
        FaultCase{"DamagedStream", Fault{}, true,
                  "Download error: Decompress error for data/a.pak: "},
        FaultCase{"DamagedChunked", Fault{.chunked = true}, true,
                  "Download error: Decompress error for data/a.pak: "}),
    [](const auto& info) { return std::string(info.param.name); });

// A game file has no whole-request limit: it gets the head limit to answer, and then fails only
// when no body byte has come for the stall limit. The client's whole-request limit (5 s) still
// bounds the pointer and the manifest. The steady file's pauses are a tenth of the stall limit,
// and the limits hold a loopback answer (milliseconds) on a busy machine.
struct StallCase {
    const char* name;
    Fault fault;
    const char* error; // nullptr: the file installs
};
void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

// Every StallRule test uses its own client limits, which the error texts below show as 3 s for
// both the head and the stall.
class StallRule : public DownloadTest, public ::testing::WithParamInterface<StallCase> {
  protected:
    StallRule() { context.client = *http::make_client({5000ms, 10000ms, 3000ms, 3000ms}); }
};

// big.pak is 409600 bytes and is sent uncompressed, so its body is the file.
TEST_P(StallRule, BoundsAGameFileByTheTimeWithoutData) {
    const std::vector<SampleFile> files = {
        {"big.pak", std::string(std::size_t{400} * 1024, 'z'), false, ""}};
    auto m = cdn.publish("stable", "1.0.0", files);
    cdn.set_fault("/stable/1.0.0/" + m.files[0].download_url, GetParam().fault);
    auto start = std::chrono::steady_clock::now();
    auto r = run();
    auto elapsed = std::chrono::steady_clock::now() - start;
    if (!GetParam().error) {
        ASSERT_TRUE(r) << r.error();
        EXPECT_GT(elapsed, 5000ms); // longer than the whole-request limit
        EXPECT_EQ(test::tree_of(install), expected_tree(files, m));
        return;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), GetParam().error);
    // The failure must not come before the 3 s limit it reports.
    EXPECT_GE(elapsed, 3000ms);
    EXPECT_FALSE(any_temp_file(root.path() / "staging"));
}

// 400 KiB in 16 KiB pieces is 25 pieces. At 300 ms apart no gap reaches the 3 s stall limit,
// though the total passes 5 s. The stall case stops after 204800 of 409600 bytes.
INSTANTIATE_TEST_SUITE_P(
    Limits, StallRule,
    ::testing::Values(
        // 25 pieces of 16 KiB, 300 ms apart: about 7.5 s in all.
        StallCase{"SlowButSteady", Fault{.chunk_delay = 300ms}, nullptr},
        StallCase{"StopsMidBody", Fault{.stall_body = true},
                  "Download error: Stream error for big.pak: Transfer stalled: no data for 3 s, "
                  "204800 of 409600 bytes received"},
        StallCase{"NeverAnswers", Fault{.head_delay = std::chrono::hours(1)},
                  "Download error: Download error for big.pak: Timed out after 3 s waiting for "
                  "the response head"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pointer request finds no server at loopback port 1 and fails with a network error.
TEST_F(DownloadTest, NoServerIsANetworkError) {
    context.cdn_url = "http://127.0.0.1:1";
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Network error: ")) << r.error();
}

// The download path reads the 404 reply's body as a pointer, so the run fails when parsing it.
TEST_F(DownloadTest, ThePointersStatusIsNotExaminedSoAMissingOneIsAParseError) {
    cdn.set_fault("/stable/latest.json", Fault{.status = 404});
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Parse error: ")) << r.error();
}

// f1 fails at once and f0 only after 300 ms, yet f0's error is reported because failures are taken
// in plan order, not time order.
TEST_F(DownloadTest, TheFirstFailureInPlanOrderIsReported) {
    std::vector<SampleFile> files;
    files.reserve(3);
    for (int i = 0; i < 3; ++i)
        files.push_back({"f" + std::to_string(i), std::string(1000, 'x'), false, ""});
    cdn.publish("stable", "1.0.0", files);
    cdn.set_fault("/stable/1.0.0/f0", Fault{.status = 500, .head_delay = 300ms});
    cdn.set_fault("/stable/1.0.0/f1", Fault{.status = 404}); // fails first in time
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Download error: Download failed for f0 (HTTP 500 Internal Server Error)");
}

// Twelve 64 KiB files, every other one compressed. The 40 ms delay between pieces keeps transfers
// overlapping long enough for the peak to reach four.
TEST_F(DownloadTest, AtMostFourTransfersAtOnceAndTheRestIsCancelledAfterAFailure) {
    std::vector<SampleFile> files;
    files.reserve(12);
    // fmt::format: GCC 12 takes "f" + std::to_string(i) here for an overflow in Release builds.
    for (int i = 0; i < 12; ++i)
        files.push_back(
            {fmt::format("f{}", i), std::string(std::size_t{64} * 1024, 'x'), i % 2 == 0, ""});
    auto m = cdn.publish("stable", "1.0.0", files);
    for (const auto& f : m.files)
        cdn.set_fault("/stable/1.0.0/" + f.download_url, Fault{.chunk_delay = 40ms});
    ASSERT_TRUE(run());
    EXPECT_EQ(cdn.max_parallel_requests(), 4);
    EXPECT_EQ(read_download_progress(counters).files_done, 12u);

    auto m2 = cdn.publish("stable", "2.0.0", [&] {
        auto changed = files;
        for (auto& f : changed)
            f.content += "2";
        return changed;
    }());
    for (const auto& f : m2.files)
        cdn.set_fault("/stable/2.0.0/" + f.download_url, Fault{.chunk_delay = 40ms});
    // In the second build f1 answers 404 while the others are slow, so the run stops with f1's
    // error before all twelve files start.
    cdn.set_fault("/stable/2.0.0/" + m2.files[1].download_url, Fault{.status = 404});
    auto before = file_requests();
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Download error: Download failed for f1 (HTTP 404 Not Found)");
    EXPECT_LT(file_requests() - before, 12u); // later files never started
    EXPECT_FALSE(any_temp_file(root.path() / "staging"));
    // The record still names 1.0.0, so a failed update leaves the previous install recorded.
    EXPECT_EQ(read_installed_manifest(install)->version, "1.0.0");
}

// The running check comes before the pointer, so a refused run leaves no request in the log.
TEST_F(DownloadTest, ARunningGameIsRefusedBeforeAnyRequest) {
    cdn.publish("stable", "1.0.0", build_one);
    running = true;
    auto r = run();
    EXPECT_EQ(r.error(), "Cannot update while the game is running. Please close the game first.");
    EXPECT_TRUE(cdn.requested_paths().empty());
}

// A minimum of 9.0.0 gates before any file is requested. "soon" cannot be compared, so the same
// build then installs.
TEST_F(DownloadTest, TheLauncherGateStopsTheRunButAnUnparsableMinimumDoesNot) {
    cdn.publish("stable", "1.0.0", build_one, "9.0.0");
    EXPECT_EQ(run().error(), "This game version requires launcher v9.0.0 or newer. Please update "
                             "your launcher first.");
    EXPECT_EQ(file_requests(), 0u);
    cdn.publish("stable", "1.0.0", build_one, "soon");
    EXPECT_TRUE(run());
}

// Unlike check_updates, the download run does not map an unknown or capitalised channel to stable.
TEST_F(DownloadTest, TheChannelIsUsedAsGiven) {
    cdn.publish("Nightly", "1.0.0", build_one);
    auto r = run("Nightly");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(cdn.requested_paths().front(), "/Nightly/latest.json");
}

// a.bin's download name ends in ".ZST", so its zstd bytes are stored untouched. b.bin's ".zst"
// body is decompressed to "payload".
TEST_F(DownloadTest, OnlyALowerCaseZstSuffixIsDecompressed) {
    std::string raw = test::zstd_compress("payload");
    cdn.publish("stable", "1.0.0",
                {{"a.bin", raw, false, "a.ZST"}, {"b.bin", "payload", true, "b.zst"}});
    auto r = run();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::read_text(install / "a.bin"), raw);
    EXPECT_EQ(test::read_text(install / "b.bin"), "payload");
}

// A body is never longer than the manifest says: an announced length above `compressed_size`
// fails before the body, the first byte past it fails at once (a body that never ends, above
// all), and so does a zstd body that decodes past `size`. A failed run keeps nothing in staging,
// the progress never passes 100 %, and the next run goes ahead.
struct HostileCase {
    const char* name;
    Fault fault;
    std::uint64_t compressed_size; // 0: the body's own
    std::uint64_t size;            // 0: the content's own
    bool zstd;
    std::string error; // exact, or the start of it when it ends in a blank
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileBody : public DownloadTest, public ::testing::WithParamInterface<HostileCase> {};

// The manifest is published with a smaller size, a smaller compressed size or a wrong hash, while
// the server serves the real body under the given fault.
TEST_P(HostileBody, EndsWithAClearErrorAndKeepsNothingInStaging) {
    const auto& c = GetParam();
    // 4 MiB of zeros make a zstd body of a few hundred bytes.
    const std::string content =
        c.zstd ? std::string(std::size_t{4} << 20, '\0') : "fifteen bytes!!";
    auto m = cdn.publish("stable", "1.0.0", {{"g.bin", content, c.zstd, ""}});
    if (c.compressed_size)
        m.files[0].compressed_size = c.compressed_size;
    if (c.size)
        m.files[0].size = c.size;
    // Only the hash case swaps in another text's hash; every other case keeps the real hash.
    if (c.error.starts_with("Hash mismatch"))
        m.files[0].hash_sha256 = test::sha256_of("something else");
    cdn.put_manifest("/stable/1.0.0/manifest.json", m);
    cdn.set_fault("/stable/1.0.0/" + m.files[0].download_url, c.fault);

    // The run is started on another thread so that a body that never ends cannot hang the test.
    auto done = std::async(std::launch::async, [this] { return run(); });
    // Against a hang only: the run ends at the first byte too many, a few 50 ms pieces in.
    bool in_time = done.wait_for(20s) == std::future_status::ready;
    if (!in_time)
        cdn.stop_serving();
    auto r = done.get();
    ASSERT_TRUE(in_time) << "the download was still running after 20 s";
    ASSERT_FALSE(r) << *r;
    if (c.error.ends_with(' '))
        EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    else
        EXPECT_EQ(r.error(), c.error);
    EXPECT_FALSE(std::filesystem::exists(root.path() / "staging"));
    EXPECT_FALSE(std::filesystem::exists(install / "g.bin"));
    auto p = read_download_progress(counters);
    EXPECT_LE(p.downloaded_bytes, p.total_bytes);
    EXPECT_LE(p.percent, 100.0);

    // Republishing with correct sizes and no faults proves that the failed run left nothing that
    // blocks the next one.
    cdn.clear_faults();
    auto fixed = cdn.publish("stable", "1.0.0", {{"g.bin", content, c.zstd, ""}});
    auto again = run();
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(test::tree_of(install), expected_tree({{"g.bin", content, c.zstd, ""}}, fixed));
}

// "fifteen bytes!!" is 15 bytes long, the figure in these messages. A huge announced length is
// refused before the body starts. The 4 MiB of zeros must not decode past a size of 10.
INSTANTIATE_TEST_SUITE_P(
    Bodies, HostileBody,
    ::testing::Values(
        HostileCase{"EndlessChunked", Fault{.endless = true}, 0, 0, false,
                    "Download error: Stream error for g.bin: the body is longer than the "
                    "manifest's 15 bytes"},
        HostileCase{"EndlessUnderAHugeLength",
                    Fault{.endless = true, .announced_length = 1'000'000'000'000'000}, 0, 0, false,
                    "Download error: Download failed for g.bin: the server announces "
                    "1000000000000000 bytes, the manifest 15"},
        HostileCase{"AnnouncesMoreThanTheManifest", Fault{}, 5, 0, false,
                    "Download error: Download failed for g.bin: the server announces 15 bytes, "
                    "the manifest 5"},
        HostileCase{"ChunkedLongerThanTheManifest", Fault{.chunked = true}, 5, 0, false,
                    "Download error: Stream error for g.bin: the body is longer than the "
                    "manifest's 5 bytes"},
        HostileCase{"DecodesPastItsSize", Fault{}, 0, 10, true,
                    "Download error: Decompress error for g.bin: the file is longer than the "
                    "manifest's 10 bytes"},
        HostileCase{"HashMismatch", Fault{}, 0, 0, false, "Hash mismatch for "}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32 // a tmpfs of its own: Linux only (listed in windows_left_out.txt)
// The disk of the install folder and staging fills up during a download: the error says so and
// the staging folder is gone, so the space is free again.
TEST(FullDiskDownload, LeavesNothingInStaging) {
    // A 256k tmpfs cannot hold the 512 KiB big.pak, so writing into staging runs out of space
    // partway through.
    CdnFixture cdn;
    test::TempFolder root;
    test::TinyDisk disk(root.path() / "disk", "256k");
    // Mounting can fail without the needed privilege; the test is then skipped rather than failed.
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs CAP_SYS_ADMIN";
    auto install = root.path() / "disk/Game";
    cdn.publish("stable", "1.0.0",
                {{"small.pak", "small", false, ""},
                 {"big.pak", std::string(std::size_t{512} * 1024, 'b'), false, ""}});
    UpdateContext context{cdn.cdn_url(), *http::make_client({5000ms, 5000ms}), install};
    DownloadCounters counters;
    auto r = run_download_update(context, "stable", counters, [] { return false; });
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Download error: ")) << r.error();
    EXPECT_NE(r.error().find("No space left on device"), std::string::npos) << r.error();
    // Staging is removed after the failure, and small.pak is not moved into the install.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "disk/staging"));
    EXPECT_FALSE(std::filesystem::exists(install / "small.pak"));
}
#endif

// A path that holds a NUL or another control character, or names a Windows device, is refused
// with the manifest's path error before anything is downloaded or made.
struct UnsafePathCase {
    // paths become the build's file paths; error is the exact message expected.
    const char* name;
    std::vector<std::string> paths;
    const char* error;
};
void PrintTo(const UnsafePathCase& c, std::ostream* os) {
    *os << c.name;
}

class UnsafeManifestPath : public DownloadTest,
                           public ::testing::WithParamInterface<UnsafePathCase> {};

// Each file gets its own plain download name (f0, f1, …), so only the path check can fail.
TEST_P(UnsafeManifestPath, IsRefusedBeforeAnyTransfer) {
    std::vector<SampleFile> files;
    files.reserve(GetParam().paths.size());
    for (std::size_t i = 0; i < GetParam().paths.size(); ++i)
        files.push_back({GetParam().paths[i], "content", false, fmt::format("f{}", i)});
    cdn.publish("stable", "1.0.0", files);
    auto r = run();
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), GetParam().error);
    EXPECT_EQ(file_requests(), 0u);
    EXPECT_FALSE(std::filesystem::exists(install));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnsafeManifestPath,
    ::testing::Values(UnsafePathCase{"NulBesideTheSameName",
                                     {"a.txt", std::string("a.txt\0", 6)},
                                     "Unsafe file path rejected (control character): a.txt\\u0000"},
                      UnsafePathCase{"NulBeforeTheLaunchersManifest",
                                     {std::string("installed_manifest.json\0.x", 26)},
                                     "Unsafe file path rejected (control character): "
                                     "installed_manifest.json\\u0000.x"},
                      UnsafePathCase{
                          "LineBreak",
                          {"data/a\nb.pak"},
                          "Unsafe file path rejected (control character): data/a\\u000ab.pak"},
                      UnsafePathCase{"DeviceName",
                                     {"data/a.pak", "data/Con.pak"},
                                     "Unsafe file path rejected (device name): data/Con.pak"}),
    [](const auto& info) { return std::string(info.param.name); });

// A game file's address is encoded segment by segment as a URL needs it: a raw blank, a lone
// "%", a "#" are sent encoded, an escape already written is sent as it is.
TEST_F(DownloadTest, DownloadUrlsAreEncodedAsAUrlNeedsThem) {
    // The download names hold a blank, a lone "%", a folder with a blank, and a "#", while the
    // stored paths stay plain.
    const std::vector<SampleFile> files = {{"a.pak", "A", false, "a b.pak"},
                                           {"b.pak", "B", false, "50%.pak"},
                                           {"c.pak", "C", false, "sub dir/c#1.pak"},
                                           {"d.pak", "D", false, "d e.pak"}};
    auto m = cdn.publish("stable", "1.0.0", files);
    m.files[3].download_url = "d%20e.pak"; // the file "d e.pak", its name already encoded
    cdn.put_manifest("/stable/1.0.0/manifest.json", m);
    auto r = run();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::tree_of(install), expected_tree(files, m));
    EXPECT_EQ(cdn.request_count("/stable/1.0.0/a b.pak"), 1u);
    EXPECT_EQ(cdn.request_count("/stable/1.0.0/50%.pak"), 1u);
    EXPECT_EQ(cdn.request_count("/stable/1.0.0/sub dir/c#1.pak"), 1u);
    EXPECT_EQ(cdn.request_count("/stable/1.0.0/d e.pak"), 1u);
}

// An address that cannot be requested at all (here the version's blank, which is part of the
// base address) fails the run before any folder is made or any file asked for.
TEST_F(DownloadTest, EveryAddressIsCheckedBeforeTheFirstTransfer) {
    // Giving the manifest the version "1 0" puts a blank in the base address shared by every file.
    auto m = cdn.publish("stable", "1.0.0", build_one);
    m.version = "1 0";
    cdn.put_manifest("/stable/1.0.0/manifest.json", m);
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Download error: Download error for Veltrane.exe: URL using bad/illegal "
                         "format or missing URL");
    EXPECT_EQ(file_requests(), 0u);
    EXPECT_FALSE(std::filesystem::exists(install));
}

// A second entry that differs only in letter case counts as the same file, and the whole manifest
// is refused.
TEST_F(DownloadTest, AManifestNamingOneFileTwiceIsRefusedBeforeAnyDownload) {
    auto m = cdn.publish("stable", "1.0.0", build_one);
    m.files.push_back(m.files[0]);
    m.files.back().path = "VELTRANE.EXE";
    cdn.put_manifest("/stable/1.0.0/manifest.json", m);
    EXPECT_EQ(run().error(), "Manifest lists one file twice: Veltrane.exe and VELTRANE.EXE");
    EXPECT_EQ(file_requests(), 0u);
    EXPECT_FALSE(std::filesystem::exists(install));
}

// Pre-existing staging and rollback folders holding a file are refused in turn; the player's file
// is kept, and no game file is requested.
TEST_F(DownloadTest, APlayersFolderNamedStagingOrRollbackIsNeverDeleted) {
    cdn.publish("stable", "1.0.0", build_one);
    for (auto name : {"staging", "rollback"}) {
        auto folder = root.path() / name;
        test::write_text(folder / "keep.txt", "player data");
        auto r = run();
        ASSERT_FALSE(r);
        EXPECT_TRUE(r.error().starts_with(std::string("Failed to create ") + name + " dir: "))
            << r.error();
        EXPECT_NE(r.error().find("was not made by the launcher"), std::string::npos);
        EXPECT_EQ(test::read_text(folder / "keep.txt"), "player data");
        EXPECT_EQ(file_requests(), 0u);
        std::filesystem::remove_all(folder);
    }
    // A file in the way is not deleted either; an empty folder is simply used.
    test::write_text(root.path() / "staging", "a file");
    auto r = run();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to create staging dir: ")) << r.error();
    EXPECT_EQ(test::read_text(root.path() / "staging"), "a file");
    std::filesystem::remove(root.path() / "staging");
    // Empty staging and rollback folders are accepted, and the run then succeeds.
    std::filesystem::create_directories(root.path() / "staging");
    std::filesystem::create_directories(root.path() / "rollback");
    EXPECT_TRUE(run());
}

// A DownloadJob holds the version's base address, one manifest entry and the staging folder. The
// file lands at staging/<path> with no temporary file left, and files_done counts it.
TEST_F(DownloadTest, DownloadFileTaskReportsTheFilesOwnMessage) {
    auto m = cdn.publish("stable", "1.0.0", build_one);
    auto staging = root.path() / "staging";
    DownloadJob job{cdn.cdn_url() + "/stable/1.0.0", m.files[1], staging};
    ASSERT_TRUE(download_file_task(context.client, job, counters));
    EXPECT_EQ(test::read_text(staging / "data/a.pak"), build_one[1].content);
    EXPECT_FALSE(std::filesystem::exists(staging / "data/a.pak.kess-dl"));
    EXPECT_EQ(counters.files_done.load(), 1u);
    // An unknown download name gives the file's own 404 message, without the "Download error: "
    // prefix that run_download_update adds.
    job.file.download_url = "missing";
    EXPECT_EQ(download_file_task(context.client, job, counters).error(),
              "Download failed for data/a.pak (HTTP 404 Not Found)");
}

// A body goes through its sink in pieces of any size: decompressed when it is a zstd download,
// hashed and written once, then renamed into place; a failure leaves no temporary file. A budget
// of one byte makes every piece wait until the one before it is written.
struct SinkCase {
    const char* name;
    bool zstd;
    bool damage;
    bool truncate;
    bool no_folder;
    const char* error; // nullptr: the file is in place
};
void PrintTo(const SinkCase& c, std::ostream* os) {
    *os << c.name;
}

class FileSinkRun : public ::testing::TestWithParam<SinkCase> {};

// The body is pushed in growing pieces, then the outcome delivered through the callback is checked
// together with the files and counters.
TEST_P(FileSinkRun, WritesTheFinalBytesOnceOrReportsTheFilesError) {
    const auto& c = GetParam();
    test::TempFolder dir;
    std::string content;
    // 20000 lines with varied numbers (i × 7919 mod 10007) make a body long enough to span many
    // pieces even after zstd.
    for (int i = 0; i < 20000; ++i)
        content += "line " + std::to_string(i * 7919 % 10007) + "\n";
    std::string body = c.zstd ? test::zstd_compress(content) : content;
    if (c.damage) // the frame's magic number
        for (std::size_t i = 0; i < 4; ++i)
            body[i] = static_cast<char>(body[i] ^ 0x5a);
    if (c.truncate)
        body.resize(body.size() / 2);
    auto folder = c.no_folder ? dir.path() / "missing" : dir.path();
    SinkTarget target{"data/x.pak", folder / "x.pak.kess-dl", folder / "x.pak", c.zstd};
    DownloadCounters counters;
    SinkBudget budget(1);
    std::promise<FileSink::Outcome> reported;
    // The callback receives the sink's outcome and fulfils the promise, which the test reads after
    // end().
    auto sink = FileSink::start(target, counters, budget,
                                [&](FileSink::Outcome o) { reported.set_value(std::move(o)); });
    // Piece sizes grow as 1, 4, 13, 40, 121 and so on (times 3 plus 1); substr shortens the last
    // piece to what remains.
    for (std::size_t at = 0, piece = 1; at < body.size(); at += piece, piece = piece * 3 + 1) {
        budget.wait_for_room();
        sink->push(body.substr(at, piece));
    }
    // end() marks the body as complete; the outcome may come later through the callback, so the
    // test waits on the promise.
    sink->end();
    auto outcome = reported.get_future().get();
    EXPECT_FALSE(std::filesystem::exists(target.temp));
    if (!c.error) {
        ASSERT_TRUE(outcome) << outcome.error();
        // On success the outcome is the SHA-256 of the decoded content, not of the body received.
        EXPECT_EQ(*outcome, test::sha256_of(content));
        EXPECT_EQ(test::read_text(target.destination), content);
        // downloaded_bytes counts body bytes as pushed, which are compressed bytes for a zstd
        // body.
        EXPECT_EQ(counters.downloaded_bytes.load(), body.size());
        EXPECT_EQ(counters.files_done.load(), 1u);
        return;
    }
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().starts_with(c.error)) << outcome.error();
    EXPECT_FALSE(std::filesystem::exists(target.destination));
    EXPECT_EQ(counters.files_done.load(), 0u);
}

// In the missing-folder case, the error ends with the system's own text for a missing directory.
INSTANTIATE_TEST_SUITE_P(
    Bodies, FileSinkRun,
    ::testing::Values(
        SinkCase{"Plain", false, false, false, false, nullptr},
        SinkCase{"Zstd", true, false, false, false, nullptr},
        SinkCase{"DamagedZstd", true, true, false, false, "Decompress error for data/x.pak: "},
        SinkCase{"TruncatedZstd", true, false, true, false,
                 "Decompress error for data/x.pak: the compressed data ends too early"},
        SinkCase{"NoFolder", false, false, false, true,
                 "File create error for data/x.pak: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A body is written in pieces, but what has arrived does not wait for the rest: during a pause
// in the body, the bytes before it are written and counted.
TEST_F(DownloadTest, TheBytesBeforeAPauseInTheBodyAreWrittenDuringIt) {
    // The pause lasts the stall limit, 5 s: the bytes before it are written within milliseconds.
    context.client = *http::make_client({30000ms, 10000ms, 30000ms, 5000ms});
    // Uses the same 400 KiB file as StallRule; the stall fault stops the body after 204800 bytes.
    const std::vector<SampleFile> files = {
        {"big.pak", std::string(std::size_t{400} * 1024, 'z'), false, ""}};
    auto m = cdn.publish("stable", "1.0.0", files);
    cdn.set_fault("/stable/1.0.0/" + m.files[0].download_url, Fault{.stall_body = true});
    auto done = std::async(std::launch::async, [this] { return run(); });
    // Polls every 5 ms until the bytes before the pause are counted or the run ends, whichever
    // comes first.
    while (counters.downloaded_bytes.load() < 204800 &&
           done.wait_for(5ms) == std::future_status::timeout)
        ;
    EXPECT_EQ(counters.downloaded_bytes.load(), 204800u);
    // The run is still waiting in the pause, so the 204800 bytes were counted before the transfer
    // ended.
    EXPECT_EQ(done.wait_for(0ms), std::future_status::timeout); // still within the pause
    auto r = done.get();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Download error: Stream error for big.pak: Transfer stalled: no data for "
                         "5 s, 204800 of 409600 bytes received");
}

// A decoder goes back to the shelf after any stream, finished or not, and decodes the next one
// from its start.
TEST(DecoderShelf, ADecoderTakenAgainStartsAfresh) {
    // Each first stream leaves a decoder in a different state: half a frame, a damaged frame, or a
    // whole frame.
    std::string content;
    for (int i = 0; i < 30000; ++i)
        content += "row " + std::to_string(i * 7919 % 10007) + "\n";
    const std::string frame = test::zstd_compress(content);
    std::string damaged = frame;
    damaged[frame.size() / 2] = static_cast<char>(damaged[frame.size() / 2] ^ 0x5a);
    const std::string first_streams[] = {frame.substr(0, frame.size() / 2), damaged, frame};
    for (const auto& first : first_streams) {
        DecoderShelf shelf;
        auto decoder = shelf.take();
        ASSERT_TRUE(decoder) << decoder.error();
        (void)decoder->feed(
            first, [](std::string_view) -> std::expected<void, std::string> { return {}; });
        // The decoder is returned whatever its state after the first stream, so the next take()
        // may get it back.
        shelf.put_back(std::move(*decoder));
        auto again = shelf.take();
        ASSERT_TRUE(again) << again.error();
        std::string out;
        auto fed =
            again->feed(frame, [&](std::string_view piece) -> std::expected<void, std::string> {
                out.append(piece);
                return {};
            });
        ASSERT_TRUE(fed) << fed.error();
        // complete() reports that the whole frame was decoded, so the decoder was not stuck on the
        // first stream's state.
        EXPECT_TRUE(again->complete());
        EXPECT_EQ(out, content);
    }
}

TEST(UpdateCommands, ArgumentsAreCheckedAndProgressStartsAtZero) {
    // Runs the command-table entry with the given name and arguments, and returns its result.
    auto call = [](const char* name, json::Value args) {
        std::promise<CommandResult> done;
        PageCall c{name, std::move(args), nullptr, nullptr};
        return find_entry(command_table(), name)->run(c);
    };
    // A number where a channel string is expected fails argument checking in both update commands.
    json::Value bad = json::make_object({{"channel", json::make_unsigned(5)}});
    auto r = call("download_update", bad);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("invalid args `channel` for command `download_update`: "))
        << r.error();
    r = call("check_for_updates", bad);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("invalid args `channel` for command `check_for_updates`: "));
    // Before any download, get_download_progress returns all zero counters with percent 0.0.
    EXPECT_EQ(
        call("get_download_progress", json::make_object()).value(),
        R"({"downloaded_bytes":0,"total_bytes":0,"files_done":0,"files_total":0,"percent":0.0})");
}

} // namespace
} // namespace veltrane

/*
 * Table-driven checks of the update rules: each parameterized suite runs its cases through one
 * function and compares the result with an expected value or exact error text, so any change to a
 * message fails a test. validate_manifest_path judges single paths. check_manifest_file_set judges
 * a whole manifest. resolve_manifest_url places manifest addresses against the CDN base and
 * channel. plan_update_files and update_plan_totals are compared with plan_by_scan, a direct loop
 * kept here as the reference, on random manifests and on edge cases.
 */
#include "commands/updates/manifest_paths.hpp"
#include "commands/updates/manifest_url.hpp"
#include "commands/updates/update_plan.hpp"

#include <gtest/gtest.h>

#include <random>

namespace veltrane {
namespace {

struct PathCase {
    std::string path;
    const char* error; // nullptr: accepted
};
// GoogleTest calls this to show a case in failure output; the quotes make empty paths and paths
// with spaces visible.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << '"' << c.path << '"';
}

class ManifestPath : public ::testing::TestWithParam<PathCase> {};

// The expected texts also fix which rule wins when several apply: "/a/../b" is reported as
// traversal rather than absolute, and "\0../x" as traversal rather than control character.
TEST_P(ManifestPath, RefusesUnsafePathsInOrder) {
    auto c = GetParam();
    auto r = validate_manifest_path(c.path);
    // If a refused path slips through, the word accepted stands in for the error text, so the
    // failure message shows both sides.
    if (!c.error)
        EXPECT_TRUE(r.has_value()) << c.path << ": " << r.error();
    else
        EXPECT_EQ(r ? std::string("accepted") : r.error(), c.error);
}

// A colon counts as a drive letter only as the second character, so "a:bc" is refused and "ab:c"
// accepted. Device names are matched as a whole component up to its first dot, ignoring case and
// spaces before the dot, after either kind of slash. That is why "CONSOLE.pak", "com10", "COM0"
// and "xnul" pass. An empty path passes here; the file-set check refuses it.
INSTANTIATE_TEST_SUITE_P(
    Rules, ManifestPath,
    ::testing::Values(
        PathCase{"a/../b", "Unsafe file path rejected (traversal): a/../b"},
        PathCase{"..hidden", "Unsafe file path rejected (traversal): ..hidden"},
        PathCase{"/abs", "Unsafe file path rejected (absolute): /abs"},
        PathCase{"\\abs", "Unsafe file path rejected (absolute): \\abs"},
        PathCase{"/a/../b", "Unsafe file path rejected (traversal): /a/../b"},
        PathCase{"C:x", "Unsafe file path rejected (drive letter): C:x"},
        PathCase{"a:bc", "Unsafe file path rejected (drive letter): a:bc"}, PathCase{"", nullptr},
        PathCase{"x", nullptr}, PathCase{"ab:c", nullptr}, PathCase{"data/a.pak", nullptr},
        // A NUL or any control character, shown escaped in the message.
        PathCase{std::string("a.txt\0", 6),
                 "Unsafe file path rejected (control character): a.txt\\u0000"},
        PathCase{"a\tb", "Unsafe file path rejected (control character): a\\u0009b"},
        PathCase{"data/\x7f", "Unsafe file path rejected (control character): "
                              "data/\\u007f"},
        PathCase{std::string("\0../x", 5), "Unsafe file path rejected (traversal): \\u0000../x"},
        // Windows devices, with or without an extension, in any case, anywhere.
        PathCase{"CON", "Unsafe file path rejected (device name): CON"},
        PathCase{"nul.txt", "Unsafe file path rejected (device name): nul.txt"},
        PathCase{"data/Aux.tar.gz", "Unsafe file path rejected (device name): data/Aux.tar.gz"},
        PathCase{"prn/a.pak", "Unsafe file path rejected (device name): prn/a.pak"},
        PathCase{"com1.pak", "Unsafe file path rejected (device name): com1.pak"},
        PathCase{"a\\LPT9", "Unsafe file path rejected (device name): a\\LPT9"},
        PathCase{"CON .txt", "Unsafe file path rejected (device name): CON .txt"},
        PathCase{"CONSOLE.pak", nullptr}, PathCase{"com10", nullptr}, PathCase{"COM0", nullptr},
        PathCase{"lpt", nullptr}, PathCase{"data/connect.pak", nullptr},
        PathCase{"xnul", nullptr}));

// ok says whether result is the resolved address or the error text.
struct UrlCase {
    const char* cdn;
    const char* manifest_url;
    const char* channel;
    const char* result; // the address, or the error text
    bool ok;
};
// Only the manifest URL is printed, the field that varies across most cases.
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.manifest_url;
}

class ManifestUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ManifestUrl, ResolvesOnTheCdnHostOnly) {
    auto c = GetParam();
    auto r = resolve_manifest_url(c.cdn, c.manifest_url, c.channel);
    EXPECT_EQ(r.has_value(), c.ok) << c.manifest_url;
    EXPECT_EQ(r ? *r : r.error(), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ManifestUrl,
    ::testing::Values(
        UrlCase{"not a url", "manifest.json", "beta", "not a url/beta/manifest.json", true},
        UrlCase{"https://cdn.example/kess/", "m.json", "dev",
                "https://cdn.example/kess//dev/m.json", true},
        UrlCase{"https://cdn.example/k", "HTTP://other.example/m.json", "beta",
                "https://cdn.example/k/beta/HTTP://other.example/m.json", true},
        UrlCase{"https://cdn.example/k", "", "beta", "https://cdn.example/k/beta/", true},
        UrlCase{"https://cdn.example/k", "../m.json", "beta",
                "Invalid manifest URL: path traversal detected", false},
        UrlCase{"https://cdn.example/k", "%2e%2e/%2e%2e/outside/m.json", "beta",
                "Invalid manifest URL: path traversal detected", false},
        UrlCase{"https://cdn.example/k", "%2E%2E/m.json", "beta",
                "Invalid manifest URL: path traversal detected", false},
        UrlCase{"https://cdn.example/k", "a/.%2E/m.json", "beta",
                "Invalid manifest URL: path traversal detected", false},
        UrlCase{"https://cdn.example/k", "%2e/m%2Ejson", "beta",
                "https://cdn.example/k/beta/%2e/m%2Ejson", true},
        UrlCase{"https://cdn.example/k", "%252e%252e/m.json", "beta",
                "https://cdn.example/k/beta/%252e%252e/m.json", true},
        UrlCase{"https://cdn.example/k", "https://CDN.Example:8443/x/m.json", "beta",
                "https://CDN.Example:8443/x/m.json", true},
        UrlCase{"https://cdn.example/k", "http://cdn.example/x/m.json", "beta",
                "http://cdn.example/x/m.json", true},
        UrlCase{"https://cdn.example/k", "https://cdn.example/a/../m.json", "beta",
                "https://cdn.example/a/../m.json", true},
        UrlCase{"https://cdn.example/k", "https://cdn.example/a..b/m.json", "beta",
                "Invalid manifest URL: path traversal detected", false},
        UrlCase{"https://cdn.example/k", "https://cdn.example/a/%2e%2e%2fm.json", "beta",
                "Invalid manifest URL: path traversal detected", false},
        UrlCase{"https://cdn.example/k", "https://evil.example/m.json", "beta",
                "Invalid manifest URL: unexpected domain", false},
        UrlCase{"https://cdn.example/k", "https://cdn.example.evil/m.json", "beta",
                "Invalid manifest URL: unexpected domain", false},
        UrlCase{"https://cdn.example/k", "http://[::1]/m.json", "beta",
                "Invalid manifest URL: unexpected domain", false},
        UrlCase{"http://[::1]:9/k", "http://[::1]:80/m.json", "beta", "http://[::1]:80/m.json",
                true},
        UrlCase{"https://cdn.example/k", "http//no-scheme", "beta",
                "Invalid manifest URL: failed to parse", false},
        UrlCase{"not a url", "https://cdn.example/m.json", "beta", "Invalid CDN base URL", false}));

// Every entry gets the same placeholder hash, sizes and download name, so only the paths differ
// between cases.
BuildManifest manifest_of(const std::vector<std::string>& paths) {
    BuildManifest m;
    for (auto& p : paths)
        m.files.push_back({p, "h", 1, 1, "u"});
    return m;
}

struct FileSetCase {
    std::vector<std::string> paths;
    const char* error; // nullptr: accepted
};
void PrintTo(const FileSetCase& c, std::ostream* os) {
    for (const auto& p : c.paths)
        *os << '"' << p << "\" ";
}

class ManifestFileSet : public ::testing::TestWithParam<FileSetCase> {};

TEST_P(ManifestFileSet, RefusesPathsThatShareOneFile) {
    auto c = GetParam();
    auto r = check_manifest_file_set(manifest_of(c.paths));
    if (!c.error)
        EXPECT_TRUE(r.has_value()) << r.error();
    else
        EXPECT_EQ(r ? std::string("accepted") : r.error(), c.error);
}

// Two paths clash after letter case is folded, backslashes become slashes, empty and "."
// components collapse and trailing dots and spaces drop; a pair of multibyte names is expected to
// clash too. The message quotes both spellings in manifest order. Also refused: a path that is
// another entry's folder, a path ending without a file name, and the launcher's reserved names.
// installed_manifest.json is reserved only at the top level.
INSTANTIATE_TEST_SUITE_P(
    Sets, ManifestFileSet,
    ::testing::Values(
        FileSetCase{{"a.pak", "data/b.pak", "data/c.pak"}, nullptr}, FileSetCase{{}, nullptr},
        FileSetCase{{"data/a.pak", "data/a.pak"},
                    "Manifest lists one file twice: data/a.pak and data/a.pak"},
        FileSetCase{{"Data/A.pak", "data\\a.PAK"},
                    "Manifest lists one file twice: Data/A.pak and data\\a.PAK"},
        FileSetCase{{"data//a.pak", "data/./a.pak"},
                    "Manifest lists one file twice: data//a.pak and data/./a.pak"},
        FileSetCase{{"a.pak", "a.pak. "}, "Manifest lists one file twice: a.pak and a.pak. "},
        FileSetCase{{"\xC3\x84.pak", "\xC3\xA4.pak"},
                    "Manifest lists one file twice: \xC3\x84.pak and \xC3\xA4.pak"},
        FileSetCase{{"data", "data/a.pak"},
                    "Manifest lists data both as a file and as the folder of data/a.pak"},
        FileSetCase{{""}, "Manifest file path names no file: "},
        FileSetCase{{"data/"}, "Manifest file path names no file: data/"},
        FileSetCase{{"."}, "Manifest file path names no file: ."},
        FileSetCase{{"installed_manifest.json"},
                    "Manifest file path is reserved by the launcher: installed_manifest.json"},
        FileSetCase{{".KESS-LAUNCHER-OWNED"},
                    "Manifest file path is reserved by the launcher: .KESS-LAUNCHER-OWNED"},
        FileSetCase{{"data/a.pak.kess-dl"},
                    "Manifest file path is reserved by the launcher: data/a.pak.kess-dl"},
        FileSetCase{{"data/installed_manifest.json"}, nullptr}));

// The plan by the plain scan: every remote entry unless the installed list has its path and hash.
std::vector<ManifestFile> plan_by_scan(const BuildManifest& remote,
                                       const std::optional<BuildManifest>& installed) {
    std::vector<ManifestFile> plan;
    for (const auto& f : remote.files) {
        // same turns true at the first installed entry with equal path and hash and then stays
        // true. Hashes are compared byte for byte, so a case-only difference counts as a change;
        // duplicate remote paths are each judged and kept in order.
        bool same = false;
        if (installed)
            for (const auto& g : installed->files)
                same = same || (g.path == f.path && g.hash_sha256 == f.hash_sha256);
        if (!same)
            plan.push_back(f);
    }
    return plan;
}

TEST(UpdatePlan, MatchesThePlainScanOnMixedManifests) {
    // The fixed seed makes every run draw the same manifests. 40 entries drawn from 25 names give
    // duplicate paths, hashes include case-only pairs, and about half the entries also get an
    // installed copy with an independent hash.
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        BuildManifest remote, installed;
        for (int i = 0; i < 40; ++i) {
            std::string p = "f";
            p += std::to_string(rng() % 25); // repeats on purpose
            auto h = std::string(1, "aAbB"[rng() % 4]);
            remote.files.push_back({p, h, 0, rng() % 1000, p});
            if (rng() % 2)
                installed.files.push_back({p, std::string(1, "aAbB"[rng() % 4]), 0, 0, p});
        }
        // Vector equality requires the same entries in the same order, duplicates included.
        EXPECT_EQ(plan_update_files(remote, installed), plan_by_scan(remote, installed));
        // The totals must match the plan: its length, and the sum of its compressed sizes.
        auto totals = update_plan_totals(remote, installed);
        auto plan = plan_by_scan(remote, installed);
        std::uint64_t sum = 0;
        for (const auto& f : plan)
            sum += f.compressed_size;
        EXPECT_EQ(totals.count, plan.size());
        EXPECT_EQ(totals.bytes, sum);
    }
}

TEST(UpdatePlan, NothingInstalledPlansEverythingAndTheSumWraps) {
    BuildManifest remote;
    remote.files = {{"a", "h", 0, UINT64_MAX, "a"}, {"b", "h", 0, 2, "b"}};
    EXPECT_EQ(plan_update_files(remote, std::nullopt), remote.files);
    auto totals = update_plan_totals(remote, std::nullopt);
    EXPECT_EQ(totals.count, 2u);
    // The bytes total is unsigned and wraps: UINT64_MAX plus 2 gives 1.
    EXPECT_EQ(totals.bytes, 1u);
    // An installed manifest with no files plans the same as having none.
    EXPECT_EQ(update_plan_totals(remote, BuildManifest{}).count, 2u);
}

TEST(UpdatePlan, AHashThatDiffersInLetterCaseIsPlanned) {
    BuildManifest remote, installed;
    remote.files = {{"a", "abc", 0, 1, "a"}, {"b", "def", 0, 1, "b"}};
    // Entry b matches on path and hash, so its other sizes and download name don't put it in the
    // plan; a's hash differs only in case, so a is planned.
    installed.files = {{"a", "ABC", 0, 1, "a"}, {"b", "def", 9, 9, "other"}};
    auto plan = plan_update_files(remote, installed);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].path, "a");
}

} // namespace
} // namespace veltrane

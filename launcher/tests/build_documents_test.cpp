/*
 * Reads build manifests given either as objects with named fields or as positional arrays. It
 * requires every known field, rejects a repeated known field, ignores unknown ones, and wants
 * whole numbers for sizes. Writing produces a fixed two-space-indented layout that reads back to
 * an equal manifest. Also checks reading the latest-version and hub documents.
 */
#include "commands/game/hub_json.hpp"
#include "commands/game_builds/build_documents.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// One valid file record, reused by every manifest built with manifest_with.
constexpr const char* kFile =
    R"({"path":"bin/game.pak","hash_sha256":"ab","size":10,"compressed_size":4,"download_url":"bin/game.pak.zst"})";

// Inserts extra fields between timestamp and files, so each extra must end in a comma. With no
// extra, min_launcher_version is absent, and that still reads.
std::string manifest_with(const std::string& extra) {
    return std::string(R"({"version":"0.4.1","channel":"playtest","timestamp":"t",)") + extra +
           R"("files":[)" + kFile + R"(],"total_size":10,"total_compressed":4})";
}

struct Case {
    std::string text;
    bool ok;
    // A substring the error must contain; nullptr skips the check.
    const char* error_part;
};

class ManifestReading : public ::testing::TestWithParam<Case> {};

TEST_P(ManifestReading, FollowsTheRecordRules) {
    const auto& c = GetParam();
    auto m = build_manifest_from_json(c.text);
    ASSERT_EQ(m.has_value(), c.ok) << c.text << " -> " << (m ? "ok" : m.error());
    if (!m && c.error_part) {
        EXPECT_NE(m.error().find(c.error_part), std::string::npos) << m.error();
    }
}

// A repeated unknown field is accepted, but a repeated min_launcher_version is rejected even when
// both are null. Field names are case-sensitive. The array form needs exactly 7 items. A size of
// 12.0 and a quoted total are both rejected by name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestReading,
    ::testing::Values(
        Case{manifest_with(""), true, nullptr},
        Case{manifest_with(R"("x":{"deep":[1,{"y":[null]}]},"x":2,)"), true, nullptr},
        Case{manifest_with(R"("min_launcher_version":null,"min_launcher_version":null,)"), false,
             "duplicate field `min_launcher_version`"},
        Case{R"({"version":"1","timestamp":"t","total_size":1,"total_compressed":1})", false,
             "missing field `channel`"},
        Case{
            R"({"Version":"1","channel":"c","timestamp":"t","files":[],"total_size":1,"total_compressed":1})",
            false, "missing field `version`"},
        Case{R"(["1","c","t",null,[["p","h",1,1,"u"]],1,1])", true, nullptr},
        Case{R"(["1","c","t",null,[],1])", false, "invalid length 6"},
        Case{R"(["1","c","t",null,[],1,1,1])", false, "invalid length 8"},
        Case{
            R"({"version":"1","channel":"c","timestamp":"t","files":[{"path":"p","hash_sha256":"h","size":12.0,"compressed_size":1,"download_url":"u"}],"total_size":1,"total_compressed":1})",
            false, "size"},
        Case{
            R"({"version":"1","channel":"c","timestamp":"t","files":[],"total_size":"1","total_compressed":1})",
            false, "total_size"}));

// The unknown field is dropped on writing, and the absent minimum version is written as null in
// its fixed place.
TEST(BuildManifestWriting, WritesTheInstalledLayoutAndReadsBackEqual) {
    auto m = build_manifest_from_json(manifest_with(R"("unknown":[1,2],)"));
    ASSERT_TRUE(m);
    const std::string expected = R"({
  "version": "0.4.1",
  "channel": "playtest",
  "timestamp": "t",
  "min_launcher_version": null,
  "files": [
    {
      "path": "bin/game.pak",
      "hash_sha256": "ab",
      "size": 10,
      "compressed_size": 4,
      "download_url": "bin/game.pak.zst"
    }
  ],
  "total_size": 10,
  "total_compressed": 4
})";
    EXPECT_EQ(build_manifest_to_json(*m), expected);
    auto back = build_manifest_from_json(build_manifest_to_json(*m));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *m);

    // An empty minimum version is written as "", not null, so empty and absent stay distinct. An
    // empty file list is written inline as [].
    m->files.clear();
    m->min_launcher_version = "";
    auto text = build_manifest_to_json(*m);
    EXPECT_NE(text.find("\"min_launcher_version\": \"\",\n  \"files\": [],\n"), std::string::npos)
        << text;
}

// The latest-version document ignores extra fields but rejects the array form. The hub document
// accepts a one-item array, keeps blanks as given, and rejects a null address.
TEST(OtherDocuments, LatestAndHubRead) {
    auto latest = latest_info_from_json(R"({"version":"2","manifest_url":"m.json","x":1})");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->manifest_url, "m.json");
    EXPECT_FALSE(latest_info_from_json(R"(["2"])"));
    auto hub = hub_json_from_json(R"(["  "])");
    ASSERT_TRUE(hub);
    EXPECT_EQ(hub->hub_address, "  ");
    EXPECT_FALSE(hub_json_from_json(R"({"hub_address":null})"));
}

} // namespace
} // namespace veltrane

// get_game_status and read_installed_version_text on real folders.

#include "commands/game/game_status.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "support/temp_home.hpp"
#include "json/write.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// One row of the parameterised status test: what to place in the game folder and the installed
// flag and version text the status must then report.
struct StatusCase {
    const char* name;
    bool exe;             // place Veltrane.exe
    // Null places no manifest file, so the missing-file path is tested apart from the
    // unreadable-file cases.
    const char* manifest; // content of installed_manifest.json; null: none
    bool installed;
    const char* version;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class GameStatusOf : public ::testing::TestWithParam<StatusCase> {};

TEST_P(GameStatusOf, ReportsInstalledAndVersion) {
    const auto& c = GetParam();
    test::TempHome home;
    auto dir = home.root() / "Game";
    fs::create_directories(dir);
    if (c.exe)
        std::ofstream(dir / "Veltrane.exe") << "game";
    if (c.manifest)
        std::ofstream(dir / "installed_manifest.json", std::ios::binary) << c.manifest;
    // Each folder layout is checked with the running check both false and true, so the running
    // flag is shown to come only from the callable passed in and never from the files.
    for (bool running : {false, true}) {
        auto status = *game_status_in(dir, [&] { return running; });
        EXPECT_EQ(status.installed, c.installed);
        EXPECT_EQ(status.running, running);
        EXPECT_EQ(status.version, c.version);
        // The install path is reported even when nothing is installed, as the Nothing case shows.
        EXPECT_EQ(status.install_path, dir.string());
    }
}

// Installed follows only the game executable's presence; without it the version is "not installed"
// even beside a valid manifest. With it, the version is "unknown" for a missing manifest, text
// that is not JSON, a non-string version, a top-level array or a leading byte order mark. Only a
// string version in an object is reported, and extra manifest keys do not disturb it.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameStatusOf,
    ::testing::Values(
        StatusCase{"Nothing", false, nullptr, false, "not installed"},
        StatusCase{"ManifestWithoutGame", false, R"({"version":"1.0.0"})", false, "not installed"},
        StatusCase{"NoManifest", true, nullptr, true, "unknown"},
        StatusCase{"NotJson", true, "{version", true, "unknown"},
        StatusCase{"VersionIsANumber", true, R"({"version":3})", true, "unknown"},
        StatusCase{"TopLevelArray", true, R"(["1.0.0"])", true, "unknown"},
        StatusCase{"ByteOrderMark", true, "\xEF\xBB\xBF{\"version\":\"1.0.0\"}", true, "unknown"},
        StatusCase{"OnlyAVersion", true, R"({"version":"0.9.1"})", true, "0.9.1"},
        StatusCase{"FullManifest", true,
                   R"({"version":"2.0.0","channel":"playtest","timestamp":"t",
                       "min_launcher_version":null,"files":[],"total_size":0,
                       "total_compressed":0})",
                   true, "2.0.0"}),
    [](const auto& info) { return std::string(info.param.name); });

// The check tests only that the executable path exists: a directory with that name counts as
// installed.
TEST(GameStatus, AFolderNamedLikeTheGameCountsAsInstalled) {
    test::TempHome home;
    auto dir = home.root() / "Game";
    fs::create_directories(dir / "Veltrane.exe");
    EXPECT_TRUE(game_status_in(dir, [] { return false; })->installed);
}

// Without a per-user setting, get_game_status uses the data folder's Game subfolder, and its
// status serialises with its keys in a fixed order.
TEST(GameStatus, CommandReadsTheSettingsFolderAndWritesTheFourKeysInOrder) {
    test::TempHome home;
    auto status = *get_game_status();
    EXPECT_FALSE(status.installed);
    EXPECT_EQ(status.version, "not installed");
    EXPECT_EQ(status.install_path, (home.data_folder() / "Game").string());
    // The real running check depends on the processes of the machine the test runs on, so the flag
    // is fixed before the output is compared.
    status.running = false;
    // The path is written through the same JSON writer, so any escaping, such as backslashes in a
    // Windows path, matches in both strings.
    EXPECT_EQ(json::write_compact(game_status_to_ordered(status)),
              R"({"installed":false,"running":false,"version":"not installed","install_path":)" +
                  json::write_compact(json::Ordered(status.install_path)) + "}");
    // With no installed game there is no version text to read.
    EXPECT_FALSE(read_installed_version_text());
}

} // namespace
} // namespace veltrane

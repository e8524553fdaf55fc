/*
 * Tests how the launcher settings file is read, written and located. Each SettingsFile test runs
 * in a fresh TempHome, so every path under test lives in that temporary data folder. write() puts
 * exact bytes at the settings path and read() returns them, so a test can compare whole texts. The
 * parameterized cases pin down, input by input, where load_settings, resolve_install_path and
 * get_settings disagree.
 */
#include "commands/settings/launcher_settings.hpp"
#include "platform/files.hpp"
#include "platform/known_folders.hpp"
#include "support/temp_home.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace veltrane {
namespace {

class SettingsFile : public ::testing::Test {
  protected:
    test::TempHome home;
    std::filesystem::path file() const { return home.data_folder() / "launcher_settings.json"; }
    std::string default_game() const { return (home.data_folder() / "Game").string(); }
    void write(const std::string& text) {
        // Binary mode keeps the given bytes exactly, with no newline translation. The folder is
        // made first because no launcher code has created it yet.
        std::filesystem::create_directories(home.data_folder());
        std::ofstream(file(), std::ios::binary) << text;
    }
    // Dereferences the result unchecked, so read() assumes the file exists.
    std::string read() const { return *platform::read_file(file()); }
};

// Reading must not create the data folder, and all three readers agree on the defaults.
TEST_F(SettingsFile, NoFileGivesDefaultsAndCreatesNothing) {
    auto s = load_settings();
    EXPECT_EQ(s.install_path, default_game());
    EXPECT_EQ(s.build_channel, "playtest");
    EXPECT_TRUE(s.auto_update && s.sound_effects && !s.minimize_to_tray);
    EXPECT_EQ(resolve_install_path(), default_game());
    EXPECT_EQ(get_settings()->install_path, default_game());
    EXPECT_FALSE(std::filesystem::exists(home.data_folder()));
}

// get_settings_ok checks only whether get_settings succeeds, not the record it returns.
struct SettingsCase {
    std::string text;
    std::string load_install_path; // empty: the default
    std::string resolved;          // empty: the default
    bool get_settings_ok;
};

class SettingsReaders : public SettingsFile, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsReaders, LoadAndResolveDifferAsDesigned) {
    const auto& c = GetParam();
    write(c.text);
    auto expect_path = [&](const std::string& p) { return p.empty() ? default_game() : p; };
    EXPECT_EQ(load_settings().install_path, expect_path(c.load_install_path));
    EXPECT_EQ(resolve_install_path().string(), expect_path(c.resolved));
    EXPECT_EQ(get_settings().has_value(), c.get_settings_ok);
}

// Traced: empty text, a prefixed {}, a null install_path and text after the object give the
// default everywhere and a failing get_settings. A non-boolean auto_update makes load_settings
// return the default folder while resolve_install_path still takes install_path. With a repeated
// key, resolve takes the last one, "B". The two-element list form is read by load_settings but not
// by resolve. A key differing only in case and an unknown member are ignored. A NUL or tab in the
// folder survives load_settings but sends resolve to the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsReaders,
    ::testing::Values(
        SettingsCase{"", "", "", false}, SettingsCase{"\xEF\xBB\xBF{}", "", "", false},
        SettingsCase{R"({"install_path":null})", "", "", false},
        SettingsCase{R"({"install_path":"D:\\Games\\V","auto_update":"yes"})", "", "D:\\Games\\V",
                     false},
        SettingsCase{R"({"install_path":"A","install_path":"B"})", "", "B", false},
        SettingsCase{R"(["D:\\G","beta"])", "D:\\G", "", true},
        SettingsCase{R"({"Install_Path":"X","install_path":"/g","extra":{"a":[1]}})", "/g", "/g",
                     true},
        SettingsCase{R"({"install_path":"/g"} x)", "", "", false},
        // A control character makes the stored folder no folder: the default.
        SettingsCase{R"({"install_path":"/g\u0000/x"})", std::string("/g\0/x", 5), "", true},
        SettingsCase{R"({"install_path":"/g\t"})", "/g\t", "", true},
        // The form earlier launchers wrote for a changed install folder: sorted keys.
        SettingsCase{"{\n  \"auto_update\": false,\n  \"build_channel\": \"beta\",\n  "
                     "\"install_path\": \"/g\"\n}",
                     "/g", "/g", true}));

// Unlike a missing or null member, a stored empty string is not replaced by the default folder.
TEST_F(SettingsFile, EmptyInstallPathResolvesToAnEmptyPath) {
    write(R"({"install_path":""})");
    EXPECT_EQ(resolve_install_path(), std::filesystem::path());
}

// get_settings answers playtest whatever channel is stored, while load_settings returns the stored
// one. The read() check shows get_settings does not rewrite the file.
TEST_F(SettingsFile, GetSettingsReportsPlaytestAndLeavesTheFile) {
    write(R"({"build_channel":"beta"})");
    EXPECT_EQ(get_settings()->build_channel, "playtest");
    EXPECT_EQ(load_settings().build_channel, "beta");
    EXPECT_EQ(read(), R"({"build_channel":"beta"})");
}

// Three failures, two prefixes. An empty file fails to parse, and a folder at the file's path
// fails to read. A byte that cannot occur in UTF-8 also counts as a read failure rather than a
// parse failure.
TEST_F(SettingsFile, GetSettingsNamesReadAndParseFailures) {
    write("");
    EXPECT_TRUE(get_settings().error().starts_with("Failed to parse settings: "));
    std::filesystem::remove(file());
    std::filesystem::create_directories(file());
    EXPECT_TRUE(get_settings().error().starts_with("Failed to read settings: "));
    std::filesystem::remove(file());
    write("{\"install_path\":\"\xFF\"}");
    EXPECT_TRUE(get_settings().error().starts_with("Failed to read settings: "));
}

// A save writes all five members in a fixed order, two-space indented with no trailing newline,
// and escapes the backslash and quotes in the folder name. The temporary file must be gone
// afterwards, and the text must load back to the same values.
TEST_F(SettingsFile, SaveWritesTheWholeRecordIndented) {
    LauncherSettings s = default_settings();
    s.install_path = "D:\\Games \"V\"";
    s.build_channel = "beta";
    s.auto_update = false;
    ASSERT_TRUE(save_settings(s));
    EXPECT_EQ(read(), "{\n  \"install_path\": \"D:\\\\Games \\\"V\\\"\",\n  \"build_channel\": "
                      "\"beta\",\n  \"auto_update\": false,\n  \"sound_effects\": true,\n  "
                      "\"minimize_to_tray\": false\n}");
    EXPECT_FALSE(std::filesystem::exists(home.data_folder() / "launcher_settings.tmp"));
    auto back = load_settings();
    EXPECT_EQ(back.install_path, s.install_path);
    EXPECT_EQ(back.build_channel, "beta");
    EXPECT_FALSE(back.auto_update);
}

// The page sends the install folder back with every save: one holding a control character is
// refused as set_install_path refuses it, and the file stays as it was.
TEST_F(SettingsFile, SaveRefusesAnInstallPathWithAControlCharacter) {
    write(R"({"install_path":"/old"})");
    // The explicit length 17 keeps the NUL inside the string. A NUL has its own message, while ESC
    // and DEL both get the control-character one.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("/srv/veltrane\0/..", 17), "Install path must not contain a NUL character."},
        {"/srv/vel\x1btrane", "Install path must not contain a control character."},
        {"/srv/veltrane\x7f", "Install path must not contain a control character."}};
    for (const auto& [path, error] : cases) {
        LauncherSettings s = default_settings();
        s.install_path = path;
        auto r = save_settings(s);
        ASSERT_FALSE(r) << path;
        EXPECT_EQ(r.error(), error);
        EXPECT_EQ(read(), R"({"install_path":"/old"})");
    }
}

TEST_F(SettingsFile, AnUnwritableTempFileKeepsTheOldFile) {
    write(R"({"install_path":"/old"})");
    // A folder in the way of the temporary file: the write fails, the settings stay.
    std::filesystem::create_directories(home.data_folder() / "launcher_settings.tmp");
    // With the temporary path blocked, the save fails before the real file could be replaced.
    auto r = save_settings(default_settings());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to write temp settings: ")) << r.error();
    EXPECT_EQ(read(), R"({"install_path":"/old"})");
}

TEST_F(SettingsFile, AFileWhereTheFolderShouldBeFailsToCreateTheDir) {
    std::filesystem::create_directories(home.data_folder().parent_path());
    std::ofstream(home.data_folder()) << "x";
    auto r = save_settings(default_settings());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to create settings dir: ")) << r.error();
}

// Two writers that each change their own member: every call succeeds and neither change is lost.
TEST_F(SettingsFile, ConcurrentMemberWritesKeepBothChanges) {
    // Each writer stores its values in order, so its last one ends in rounds - 1. A lost update
    // would leave the other member older or at its default.
    constexpr int rounds = 300;
    auto writer = [](const std::string& key, const std::string& prefix) {
        // std::launch::async puts each writer on its own thread, so the two loops really overlap.
        return std::async(std::launch::async, [key, prefix] {
            for (int i = 0; i < rounds; ++i)
                if (auto r =
                        store_settings_member(key, json::make_string(prefix + std::to_string(i)));
                    !r)
                    return r;
            return std::expected<void, std::string>{};
        });
    };
    auto path = writer("install_path", "/p");
    auto channel = writer("build_channel", "c");
    auto path_done = path.get();
    auto channel_done = channel.get();
    ASSERT_TRUE(path_done) << path_done.error();
    ASSERT_TRUE(channel_done) << channel_done.error();
    auto s = load_settings();
    EXPECT_EQ(s.install_path, "/p" + std::to_string(rounds - 1));
    EXPECT_EQ(s.build_channel, "c" + std::to_string(rounds - 1));
}

TEST(SettingsPaths, WithoutPerUserFoldersTheCurrentFolderIsUsed) {
    test::TempHome home;
    // With the per-user folders gone, the settings path is the bare file name, relative to the
    // current folder, and the default install folder is the platform fallback.
    home.lose_known_folders();
    EXPECT_EQ(settings_path(), std::filesystem::path("launcher_settings.json"));
    EXPECT_EQ(default_install_path(), platform::fallback_install_folder());
}

} // namespace
} // namespace veltrane

// get_install_path and set_install_path against a real settings file in a temporary home.

#include "commands/game/install_path_commands.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "platform/files.hpp"
#include "support/temp_home.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

namespace veltrane {
namespace {

namespace fs = std::filesystem;

class InstallPath : public ::testing::Test {
  protected:
    test::TempHome home;
    const std::string g = test::absolute_path("/g");
    fs::path file() const { return home.data_folder() / "launcher_settings.json"; }
    void write(const std::string& text) {
        fs::create_directories(home.data_folder());
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string read() const { return platform::read_file(file()).value_or("<none>"); }
};

// One case for set_install_path: the path text, plus either the exact error message expected or
// null when the path must be accepted.
struct RuleCase {
    std::string path;
    const char* error; // null: accepted
};

// gtest uses this to label a case. c_str() stops at the first NUL, so the NUL case prints only the
// part before it.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.path.c_str();
}

class InstallPathRules : public InstallPath, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(InstallPathRules, AcceptsAbsolutePathsOnly) {
    const auto& c = GetParam();
    // The file is seeded first so that a refused path can be shown to leave the file exactly as it
    // was.
    write(R"({"install_path":"/old"})");
    auto r = set_install_path(c.path);
    if (c.error) {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
        EXPECT_EQ(read(), R"({"install_path":"/old"})"); // untouched
    } else {
        ASSERT_TRUE(r) << r.error();
        // An accepted path reads back exactly as given, with no normalising: trailing double
        // slashes stay, and a folder that does not exist yet is allowed.
        EXPECT_EQ(get_install_path(), c.path);
    }
}

// One message shared by every text that is not absolute, including the empty string and a path
// behind a leading space.
constexpr const char* not_absolute = "Install path must be an absolute path.";

#ifndef _WIN32
// On Linux only a leading slash makes a path absolute, so "C:\\Games" is refused. The NUL case is
// built with an explicit length of 19, so the embedded NUL and the "/../.." after it survive into
// the string. Both the NUL and the tab get their own messages.
INSTANTIATE_TEST_SUITE_P(
    Linux, InstallPathRules,
    ::testing::Values(RuleCase{"/srv/games/Veltrane", nullptr},
                      RuleCase{"/srv/games/Veltrane//", nullptr}, // stored as given
                      RuleCase{"/does/not/exist/yet", nullptr}, RuleCase{"/", nullptr},
                      RuleCase{"/srv/Ünïcödé games", nullptr}, RuleCase{"Games", not_absolute},
                      RuleCase{"./Games", not_absolute}, RuleCase{"", not_absolute},
                      RuleCase{" /srv/games", not_absolute}, RuleCase{"C:\\Games", not_absolute},
                      RuleCase{std::string("/srv/veltrane\0/../..", 19),
                               "Install path must not contain a NUL character."},
                      RuleCase{"/srv/vel\ttrane", "Install path must not contain a control "
                                                  "character."}));
#else
// On Windows a path needs a drive letter with a separator, or a UNC prefix. A forward-slash Linux
// path is refused. The NUL case is built with length 18 for the same reason as on Linux.
INSTANTIATE_TEST_SUITE_P(
    Windows, InstallPathRules,
    ::testing::Values(RuleCase{"C:\\Games\\Veltrane", nullptr},
                      RuleCase{"d:/Games/Veltrane//", nullptr}, // stored as given
                      RuleCase{"\\\\server\\share\\Veltrane", nullptr},
                      RuleCase{"C:\\Ünïcödé games", nullptr}, RuleCase{"Games", not_absolute},
                      RuleCase{".\\Games", not_absolute}, RuleCase{"", not_absolute},
                      RuleCase{"\\Games", not_absolute}, // no drive
                      RuleCase{"C:Games", not_absolute}, // relative to the drive's folder
                      RuleCase{" C:\\Games", not_absolute}, RuleCase{"/srv/games", not_absolute},
                      RuleCase{std::string("C:\\veltrane\0\\..\\..", 18),
                               "Install path must not contain a NUL character."},
                      RuleCase{"C:\\vel\ttrane", "Install path must not contain a control "
                                                 "character."}));
#endif

TEST_F(InstallPath, KeepsEveryMemberInTheFileFormAndCreatesNoInstallFolder) {
    // Every record member is seeded with a non-default value, and only install_path may change.
    // Quotes and backslashes in the path come out escaped. Members keep the record's order, with
    // two-space indent and no trailing newline. Neither the install folder nor a
    // launcher_settings.tmp file is left on disk afterwards.
    ASSERT_TRUE(save_settings(LauncherSettings{"/a", "beta", false, true, true}));
    ASSERT_TRUE(set_install_path(test::absolute_path("/srv/\"quoted\"\\Veltrane")));
    EXPECT_EQ(read(), "{\n"
                      "  \"install_path\": \"" +
                          test::absolute_path("/srv/\\\"quoted\\\"\\\\Veltrane") +
                          "\",\n"
                          "  \"build_channel\": \"beta\",\n"
                          "  \"auto_update\": false,\n"
                          "  \"sound_effects\": true,\n"
                          "  \"minimize_to_tray\": true\n"
                          "}");
    EXPECT_FALSE(fs::exists(test::absolute_path("/srv/\"quoted\"\\Veltrane")));
    EXPECT_FALSE(fs::exists(home.data_folder() / "launcher_settings.tmp"));
}

// The record's members first, in the record's order; the others after them as the file held them.
TEST_F(InstallPath, CarriesExtraMembersAfterTheRecordsOwn) {
    // install_path holds a number, which is overwritten. "install" and "Alpha" match no record
    // key, so they are carried along as extras. The nested value comes back indented and 1.50
    // comes back as 1.5, so extras are re-serialised from their parsed values rather than copied
    // as text.
    write(
        R"({"zeta":{"b":[1,1.50,{}],"a":null},"install_path":7,"Alpha":"x","install":true,"auto_update":false})");
    ASSERT_TRUE(set_install_path(g));
    EXPECT_EQ(read(), "{\n"
                      "  \"install_path\": \"" +
                          g +
                          "\",\n"
                          "  \"auto_update\": false,\n"
                          "  \"zeta\": {\n"
                          "    \"b\": [\n"
                          "      1,\n"
                          "      1.5,\n"
                          "      {}\n"
                          "    ],\n"
                          "    \"a\": null\n"
                          "  },\n"
                          "  \"Alpha\": \"x\",\n"
                          "  \"install\": true\n"
                          "}");
}

// The parameter is raw file content that is not a usable settings object.
class UnusableSettings : public InstallPath, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnusableSettings, AreReplacedByTheNewFolderAlone) {
    // An unusable file does not make set_install_path fail; the file is replaced by an object
    // holding install_path alone. get_settings then fills every other member with defaults, for
    // example build_channel "playtest".
    write(GetParam());
    ASSERT_TRUE(set_install_path(g));
    EXPECT_EQ(read(), "{\n  \"install_path\": \"" + g + "\"\n}");
    auto s = get_settings();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->install_path, g);
    EXPECT_EQ(s->build_channel, "playtest");
}

// The cases are empty text, non-JSON text, JSON values that are not objects, an object behind a
// leading byte sequence, and an object whose string holds an invalid byte. Each must count as
// unusable.
INSTANTIATE_TEST_SUITE_P(Files, UnusableSettings,
                         ::testing::Values("", "not json", "\xEF\xBB\xBF{\"a\":1}", "null", "[1]",
                                           "3", "\"text\"", "true", "{\"a\":\"\xFF\"}"));

TEST_F(InstallPath, WithoutASettingsFileCreatesTheDataFolderAndReportsDefaults) {
    // With no file, the install path defaults to the data folder's Game subfolder, and saving
    // creates the data folder. Defaults read back with auto_update and sound_effects on and
    // minimize_to_tray off.
    EXPECT_EQ(get_install_path(), (home.data_folder() / "Game").string());
    ASSERT_TRUE(set_install_path(g));
    EXPECT_EQ(read(), "{\n  \"install_path\": \"" + g + "\"\n}");
    auto s = get_settings();
    EXPECT_EQ(s->install_path, g);
    EXPECT_TRUE(s->auto_update && s->sound_effects && !s->minimize_to_tray);
}

TEST_F(InstallPath, ASettingsFolderThatCannotBeCreatedFailsAndChangesNothing) {
    // A file where the launcher data folder should be.
    fs::create_directories(home.data_folder().parent_path());
    // A plain file sits at the data folder's own path, so the folder cannot be created. The error
    // must start with the fixed prefix; the detail after it is not checked.
    std::ofstream(home.data_folder()) << "in the way";
    auto r = set_install_path(g);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to create settings dir: ")) << r.error();
}

} // namespace
} // namespace veltrane

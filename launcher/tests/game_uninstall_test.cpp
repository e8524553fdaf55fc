// uninstall_game and uninstall_everything on real folders: what goes, what must stay, the
// running-game refusal and the start of the uninstaller.

#include "commands/game/uninstall.hpp"
#include "platform/files.hpp"
#include "platform/processes.hpp"
#include "support/standin_game.hpp"
#include "support/temp_home.hpp"
#include "support/test_env.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// The error uninstall_everything returns when every data folder is gone but the program folder has
// no uninstall.exe; its exact length is checked further down.
const std::string not_found_message =
    "Game data was removed, but the launcher's uninstall.exe was not found. Remove the launcher "
    "via Windows Settings > Apps.";

// Creates any missing parent folders first. Binary mode writes the text byte for byte, and the
// default "x" is enough where only a file's presence matters.
void put_file(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A user's world in a temporary root whose name holds neither "veltrane" nor "kess": a home with
// its per-user folders, the launcher's folders inside them, the launcher's program folder, and
// the user's own files that must survive every uninstall.
class UninstallWorld : public ::testing::Test {
  protected:
    // The install folder starts as the default Game folder inside the launcher data folder.
    // protected_dirs lists the home, the two per-user parent folders and the program folder, which
    // an uninstall must never remove.
    UninstallWorld() {
        root = test::make_temp_folder("uninst-world-");
        home = root / "home";
        folders.launcher_data_dir = home / ".local/share/Veltrane";
        folders.app_data_dir = home / ".config/com.veltrane.launcher";
        folders.default_install_dir = *folders.launcher_data_dir / "Game";
        folders.install_dir = folders.default_install_dir;
        folders.protected_dirs = {home, home / ".config", home / ".local/share", program_dir()};
        put_file(home / "Documents/letter.txt", "keep");
        put_file(home / ".config/other-app/settings", "keep");
        put_file(*folders.launcher_data_dir / "launcher_settings.json", "{}");
        put_file(*folders.app_data_dir / "auth.dat");
        put_file(program_dir() / "launcher");
    }
    // The error_code overload keeps a failed cleanup from throwing out of a destructor.
    ~UninstallWorld() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // It sits in protected_dirs, and the LauncherProgramFolder case expects uninstall_game to
    // refuse it even with a game inside.
    fs::path program_dir() const { return root / "opt/Veltrane Launcher"; }
    void install_game(const fs::path& dir) {
        put_file(dir / "Veltrane.exe");
        put_file(dir / "installed_manifest.json", R"({"version":"1.0.0"})");
        put_file(dir / "data/level1.pak");
    }
    void expect_user_files_kept() const {
        EXPECT_TRUE(fs::exists(home / "Documents/letter.txt"));
        EXPECT_TRUE(fs::exists(home / ".config/other-app/settings"));
        EXPECT_TRUE(fs::exists(program_dir() / "launcher"));
    }

    // The callback records the code it is given, so a test that sees exit_code still at -1 knows
    // no exit was requested.
    LauncherProgram program(int* exit_code) const {
        return {program_dir() / "launcher", [exit_code](int code) { *exit_code = code; }};
    }

    fs::path root, home;
    LauncherFolders folders;
    RunningCheck not_running = [] { return false; };
};

// uninstall_game touches only the install folder: the launcher's settings, its auth file and the
// user's files all stay.
TEST_F(UninstallWorld, GameDeletesTheDefaultInstallFolderOnly) {
    install_game(folders.install_dir);
    ASSERT_TRUE(uninstall_game_in(folders, not_running));
    EXPECT_FALSE(fs::exists(folders.install_dir));
    EXPECT_TRUE(fs::exists(*folders.launcher_data_dir / "launcher_settings.json"));
    EXPECT_TRUE(fs::exists(*folders.app_data_dir / "auth.dat"));
    expect_user_files_kept();
}

// A missing install folder counts as success, not as an error.
TEST_F(UninstallWorld, GameWithNoInstallFolderAnswersNull) {
    EXPECT_TRUE(uninstall_game_in(folders, not_running));
    expect_user_files_kept();
}

// One install location to try: whether uninstall_game must delete it and whether it is still there
// after uninstall_everything.
struct SafetyCase {
    const char* name;
    const char* install;   // below the root; "@home" for the home folder itself
    const char* contents;  // "game", "manifest", "user", "empty"
    bool deleted;          // by uninstall_game
    bool everything_keeps; // left by uninstall_everything
};

void PrintTo(const SafetyCase& c, std::ostream* os) {
    *os << c.name;
}

class UninstallSafety : public UninstallWorld, public ::testing::WithParamInterface<SafetyCase> {};

TEST_P(UninstallSafety, DeletesOnlyWhatIsTheLaunchers) {
    const auto& c = GetParam();
    // "@home" stands for the home folder itself, which cannot be written below the root.
    fs::path dir = std::string(c.install) == "@home" ? home : root / c.install;
    std::string contents = c.contents;
    if (contents == "game")
        install_game(dir);
    else if (contents == "manifest")
        put_file(dir / "installed_manifest.json", "{}");
    else if (contents == "user")
        put_file(dir / "photo.jpg", "keep");
    else
        fs::create_directories(dir);
    folders.install_dir = dir;

    auto r = uninstall_game_in(folders, not_running);
    EXPECT_EQ(fs::exists(dir), !c.deleted);
    if (c.deleted) {
        EXPECT_TRUE(r) << r.error();
    } else {
        // A refusal is an error naming the folder, and the folder is left untouched.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Refusing to delete '" + dir.string() +
                                 "' - it does not look like a Veltrane install directory.");
    }
    expect_user_files_kept();

    // uninstall_everything leaves a refused folder where it is, silently, and goes on (the
    // launcher's own data folders go by their own steps).
    int exit_code = -1;
    // The program folder has no uninstall.exe here, so each case ends with the not-found error
    // after the data steps have run.
    auto everything = uninstall_everything_in(folders, not_running, program(&exit_code));
    EXPECT_EQ(everything.error(), not_found_message);
    // The launcher data folder goes in every case, even when the install folder inside it was
    // refused.
    EXPECT_FALSE(fs::exists(*folders.launcher_data_dir));
    // Where the install folder is the launcher data or app data folder itself, it is gone
    // afterwards, because the launcher's own data steps remove it even though the game step
    // refused it. Other refused folders stay.
    EXPECT_EQ(fs::exists(dir), c.everything_keeps);
    expect_user_files_kept();
}

// Deleted: paths naming the game in any case or anywhere along them, a folder holding only the
// manifest, an empty game-named folder, and any folder inside the launcher data folder. Refused:
// folders whose name does not match, a game-named folder holding only user files, a name that
// contains the game's name only inside a longer word, a path climbing out with "..", and the home,
// launcher data, app data and program folders.
INSTANTIATE_TEST_SUITE_P(
    Folders, UninstallSafety,
    ::testing::Values(
        SafetyCase{"NameInCapitals", "data/KESS/Build", "game", true, false},
        SafetyCase{"NameAnywhere", "data/Games/Veltrane", "game", true, false},
        SafetyCase{"ManifestOnly", "data/veltrane", "manifest", true, false},
        SafetyCase{"EmptyGameFolder", "data/Veltrane", "empty", true, false},
        SafetyCase{"ElsewhereInLauncherData", "home/.local/share/Veltrane/Builds", "user", true,
                   false},
        SafetyCase{"NameDoesNotMatch", "data/Games", "game", false, true},
        SafetyCase{"UserFilesWithoutTheGame", "data/Veltrane Screenshots", "user", false, true},
        SafetyCase{"UserFolderMatchingByChance", "home/kessler-notes", "user", false, true},
        SafetyCase{"ClimbsOutOfAGameNamedFolder", "data/Veltrane/..", "game", false, true},
        SafetyCase{"HomeFolder", "@home", "game", false, true},
        SafetyCase{"LauncherDataFolder", "home/.local/share/Veltrane", "game", false, false},
        SafetyCase{"AppDataFolder", "home/.config/com.veltrane.launcher", "game", false, false},
        SafetyCase{"LauncherProgramFolder", "opt/Veltrane Launcher", "game", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UninstallWorld, HomeWhoseNameMatchesIsNeverDeleted) {
    // The user's home itself matches the name test; the game was installed straight into it.
    fs::path kess_home = root / "kess";
    // Protected here so this home is guarded even though its name passes the name test.
    folders.protected_dirs.push_back(kess_home);
    install_game(kess_home);
    put_file(kess_home / "Documents/thesis.txt", "keep");
    folders.install_dir = kess_home;
    EXPECT_FALSE(uninstall_game_in(folders, not_running));
    // And every folder above it: an install path set to a parent or to the root.
    for (const fs::path& above : {root, fs::path("/")}) {
        folders.install_dir = above;
        EXPECT_FALSE(uninstall_game_in(folders, not_running)) << above;
    }
    // The user's own file inside the matching home survives all three attempts.
    EXPECT_TRUE(fs::exists(kess_home / "Documents/thesis.txt"));
}

TEST_F(UninstallWorld, LinksAndOddPathsCannotReachTheUsersFiles) {
    fs::create_directories(root / "data");
    // The game is placed in a subfolder of home, so the checks below show home is refused through
    // links and odd paths, not because it lacks a game.
    install_game(home / "game-was-here"); // irrelevant content, the home itself is guarded
#ifndef _WIN32 // wine cannot make links: WindowsLinks.* on a real Windows machine
    // A game-named link to the home folder.
    fs::create_directory_symlink(home, root / "data/Veltrane");
    // Uninstalling through a game-named link must not remove the home folder it points to.
    folders.install_dir = root / "data/Veltrane";
    EXPECT_FALSE(uninstall_game_in(folders, not_running));
#endif
    // A path that climbs out of a game-named folder.
    folders.install_dir = root / "data/Veltrane/..";
    EXPECT_FALSE(uninstall_game_in(folders, not_running));
    // A NUL would shorten the path to the home folder at the system call.
    folders.install_dir = fs::path(home.string() + std::string("\0/Veltrane", 10));
    EXPECT_FALSE(uninstall_game_in(folders, not_running));
    expect_user_files_kept();
    EXPECT_TRUE(fs::exists(home / "game-was-here/Veltrane.exe"));
}

// After the launcher's folders are removed, uninstall.exe is started from the program folder and
// the exit callback is called with 0.
TEST_F(UninstallWorld, EverythingRemovesTheLaunchersFoldersThenStartsTheUninstaller) {
    install_game(folders.install_dir);
    test::place_standin(program_dir(), "uninstall.exe");
    test::StandinWatch watch(program_dir());
    int exit_code = -1;
    auto r = uninstall_everything_in(folders, not_running, program(&exit_code));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(exit_code, 0);
    EXPECT_FALSE(fs::exists(*folders.launcher_data_dir));
    EXPECT_FALSE(fs::exists(*folders.app_data_dir));
    expect_user_files_kept();
    // Waits for the started uninstaller to report, then checks it got no arguments beyond its own
    // name and kept the test's current folder.
    auto records = watch.wait_for(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "uninstall.exe");
    EXPECT_EQ(records[0].argc, 1);
    EXPECT_EQ(records[0].cwd, fs::current_path().string());
}

// A custom install folder outside the launcher data is removed too; the missing uninstaller is
// reported only after all data is gone, and no exit is requested.
TEST_F(UninstallWorld, EverythingWithoutUninstallerReportsAfterTheDataIsGone) {
    install_game(root / "games/Veltrane");
    folders.install_dir = root / "games/Veltrane";
    int exit_code = -1;
    auto r = uninstall_everything_in(folders, not_running, program(&exit_code));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), not_found_message);
    // Pins the message text to exactly 119 characters.
    EXPECT_EQ(r.error().size(), 119u);
    EXPECT_EQ(exit_code, -1);
    EXPECT_FALSE(fs::exists(root / "games/Veltrane"));
    EXPECT_FALSE(fs::exists(*folders.launcher_data_dir));
    EXPECT_FALSE(fs::exists(*folders.app_data_dir));
}

// A launcher path that cannot be found is reported with its reason appended. A bare file name has
// no parent folder to look for the uninstaller in and gives its own error. Neither requests an
// exit.
TEST_F(UninstallWorld, EverythingReportsWhereTheLauncherCannotBeFound) {
    int exit_code = -1;
    LauncherProgram lost{std::unexpected(std::string("no link")), [&](int c) { exit_code = c; }};
    EXPECT_EQ(uninstall_everything_in(folders, not_running, lost).error(),
              "Cannot locate launcher exe: no link");
    LauncherProgram bare{fs::path("launcher"), [&](int c) { exit_code = c; }};
    EXPECT_EQ(uninstall_everything_in(folders, not_running, bare).error(),
              "Cannot locate launcher directory.");
    EXPECT_EQ(exit_code, -1);
}

// An app data folder set to the home is left alone, and with no launcher data folder given, the
// one on disk is not touched either.
TEST_F(UninstallWorld, EverythingSkipsFoldersItDoesNotKnowAsItsOwn) {
    // A shell that names a folder that is not the application's, and no launcher data folder.
    folders.app_data_dir = home;
    folders.launcher_data_dir.reset();
    int exit_code = -1;
    EXPECT_EQ(uninstall_everything_in(folders, not_running, program(&exit_code)).error(),
              not_found_message);
    expect_user_files_kept();
    EXPECT_TRUE(fs::exists(home / ".local/share/Veltrane/launcher_settings.json"));
}

// The running check comes before any deletion: both commands refuse with the same text, remove
// nothing and never start the uninstaller.
TEST_F(UninstallWorld, BothRefuseWhileTheGameRunsAndDeleteNothing) {
    install_game(folders.install_dir);
    test::place_standin(program_dir(), "uninstall.exe");
    int exit_code = -1;
    RunningCheck running = [] { return true; };
    EXPECT_EQ(uninstall_game_in(folders, running).error(), "Close the game before uninstalling.");
    EXPECT_EQ(uninstall_everything_in(folders, running, program(&exit_code)).error(),
              "Close the game before uninstalling.");
    EXPECT_EQ(exit_code, -1);
    EXPECT_TRUE(fs::exists(folders.install_dir / "Veltrane.exe"));
    EXPECT_TRUE(fs::exists(*folders.launcher_data_dir / "launcher_settings.json"));
    EXPECT_TRUE(fs::exists(*folders.app_data_dir / "auth.dat"));
}

// A real process, started from outside the install folder, is detected by is_game_running, which
// is then passed as the running check.
TEST_F(UninstallWorld, ARealRunningGameBlocksTheUninstall) {
    install_game(folders.install_dir);
    auto game = test::place_standin(root / "elsewhere");
    test::StandinWatch watch(root / "elsewhere");
    ASSERT_TRUE(platform::start_program(game, {}));
    ASSERT_EQ(watch.wait_for(1).size(), 1u);
    // Polls until the process is seen, since the start returns before the process exists in the
    // process list.
    ASSERT_TRUE(test::wait_until(is_game_running));
    EXPECT_EQ(uninstall_game_in(folders, is_game_running).error(),
              "Close the game before uninstalling.");
    EXPECT_TRUE(fs::exists(folders.install_dir / "Veltrane.exe"));
    // Kills the started process so it does not outlive the test.
    watch.kill_all();
}

// With no install path in the settings, both install folders are the data folder's Game subfolder,
// and the home itself is among the protected folders.
TEST(UninstallFolders, ComeFromTheUsersFoldersAndTheSettings) {
    test::TempHome home;
    auto f = launcher_folders(home.root() / ".config/com.veltrane.launcher");
    EXPECT_EQ(f.install_dir, home.data_folder() / "Game");
    EXPECT_EQ(f.default_install_dir, home.data_folder() / "Game");
    EXPECT_EQ(f.launcher_data_dir, home.data_folder());
    EXPECT_EQ(f.app_data_dir, home.root() / ".config/com.veltrane.launcher");
    EXPECT_NE(std::ranges::find(f.protected_dirs, home.root()), f.protected_dirs.end());

    // Without per-user folders the settings file is the bare name in the current folder: no
    // launcher data folder to delete.
    home.lose_known_folders();
    // Without per-user folders there is no launcher data folder to delete, and the install folder
    // still equals the default.
    auto bare = launcher_folders(std::nullopt);
    EXPECT_FALSE(bare.launcher_data_dir);
    EXPECT_EQ(bare.install_dir, bare.default_install_dir);
}

} // namespace
} // namespace veltrane

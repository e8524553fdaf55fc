/*
 * Exercises the launcher's update install: checking a file's SHA-256 digest, listing staged files,
 * moving a staged build into the install folder with backups kept in a rollback folder beside it,
 * rolling back on failure, recovering a run that was cut short, and naming the staging and
 * rollback folders. Each fixture lays out an install folder holding an old build, a player's save
 * and a record file. It then builds manifests from bare paths, runs install_staged_files or
 * recover_interrupted_install, and compares the whole folder tree with a snapshot. Error strings
 * are matched word for word, and stderr is captured where a rollback is logged. The cross-device
 * tests mount small tmpfs disks and skip when mounting is refused.
 */
#include "commands/game/game_status.hpp"
#include "commands/game/install_path_commands.hpp"
#include "commands/game/launch_game.hpp"
#include "commands/game/uninstall.hpp"
#include "commands/install_folder/install_journal.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "commands/updates/file_verify.hpp"
#include "commands/updates/staged_install.hpp"
#include "commands/updates/startup_update_check.hpp"
#include "commands/updates/update_commands.hpp"
#include "platform/file_identity.hpp"
#include "platform/sha256.hpp"
#include "support/temp_home.hpp"
#include "support/tiny_disk.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using test::read_text;
#ifndef _WIN32
using test::TinyDisk;
#endif
using test::tree_of;
using test::write_text;

// One digest case: the content is hashed, expected turns that real digest into the string handed
// to check_sha256, and ok says whether the check must pass.
struct VerifyCase {
    const char* name;
    std::string content;
    std::function<std::string(const std::string& digest)> expected;
    bool ok;
};
// gtest calls PrintTo to show a parameter in failure output, so a failing case prints its name
// instead of its content and lambda.
void PrintTo(const VerifyCase& c, std::ostream* os) {
    *os << c.name;
}

class Verify : public ::testing::TestWithParam<VerifyCase> {};

// The expected value is always derived from the real digest, so each case changes only how the two
// strings differ. A mismatch must report both strings in full.
TEST_P(Verify, ComparesTheDigestByteForByte) {
    // The path is never opened; it only appears in the error text.
    auto file = fs::path("staging") / "data/a.pak";
    auto digest = platform::sha256_hex(GetParam().content);
    auto expected = GetParam().expected(digest);
    // The cases show that no normalising happens: an upper-cased digest, or one padded with
    // blanks, fails just like a wrong one.
    auto r = check_sha256(file, expected, digest);
    if (GetParam().ok) {
        EXPECT_TRUE(r) << r.error();
    } else {
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), "Hash mismatch for " + file.string() + ": expected " + expected +
                                 ", got " + digest);
    }
}

// The cast to unsigned char is needed because std::toupper has undefined behaviour for negative
// char values.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The name generator appends the case name, so the tests run as
// Digests/Verify.ComparesTheDigestByteForByte/UpperCase and so on. EmptyMatchesOnlyEmptyInput
// expects the digest of "x" for empty content, so it must fail.
INSTANTIATE_TEST_SUITE_P(
    Digests, Verify,
    ::testing::Values(
        VerifyCase{"Matches", "content", [](const std::string& d) { return d; }, true},
        VerifyCase{"EmptyFile", "", [](const std::string& d) { return d; }, true},
        VerifyCase{"EmptyMatchesOnlyEmptyInput", "",
                   [](const std::string&) { return platform::sha256_hex("x"); }, false},
        VerifyCase{"UpperCase", "content", [](const std::string& d) { return upper(d); }, false},
        VerifyCase{"Blanks", "content", [](const std::string& d) { return " " + d + " "; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// list_files_recursive appends regular files to the given vector and lists no folders, not even
// empty ones. Order between siblings is not fixed, so the test compares sets and then checks only
// adjacency.
TEST(ListFiles, ListsFilesInPreOrderAndNoFolders) {
    test::TempFolder dir;
    write_text(dir.path() / "a/b/c.txt", "1");
    write_text(dir.path() / "a/d.txt", "2");
    write_text(dir.path() / "e.txt", "3");
    fs::create_directories(dir.path() / "empty");
    // The entry already in the vector must survive, which shows the call appends rather than
    // clears.
    std::vector<fs::path> out{"kept"};
    ASSERT_TRUE(list_files_recursive(dir.path(), out));
    std::vector<fs::path> expected{"kept", dir.path() / "a/b/c.txt", dir.path() / "a/d.txt",
                                   dir.path() / "e.txt"};
    EXPECT_EQ(std::set<fs::path>(out.begin(), out.end()),
              std::set<fs::path>(expected.begin(), expected.end()));
    // The set comparison would hide a file listed twice; the exact count of 4 rules that out.
    ASSERT_EQ(out.size(), 4u);
    // Pre-order: c.txt comes right before or after d.txt, never split by e.txt.
    auto pos = [&](const fs::path& p) {
        return std::find(out.begin(), out.end(), p) - out.begin();
    };
    // c.txt and d.txt both lie under a, so a pre-order walk keeps them next to each other
    // whichever sibling comes first.
    EXPECT_EQ(std::abs(pos(dir.path() / "a/b/c.txt") - pos(dir.path() / "a/d.txt")), 1);
    // A missing root gives "Read dir error <path>: " followed by the system's message.
    auto missing = dir.path() / "nothing";
    EXPECT_EQ(list_files_recursive(missing, out).error(),
              "Read dir error " + missing.string() + ": No such file or directory");
}

// Every entry gets the same fixed hash string and zero numbers. The tests that use this helper
// depend only on the paths and the order they are given in.
BuildManifest manifest_of(const std::vector<std::string>& paths) {
    BuildManifest m;
    m.version = "x";
    for (auto& p : paths)
        m.files.push_back({p, "h", 0, 0, p});
    return m;
}

// An install whose last step (writing the record) fails with "disk full", or succeeds.
std::expected<void, std::string> install_ending(const BuildManifest& manifest,
                                                const fs::path& staging, const fs::path& install,
                                                const BuildManifest& installed, bool commit_fails) {
    // The callable is the install's final step. Returning unexpected makes install_staged_files
    // roll back and report "disk full" behind its own prefix; "sha" is the second value stored in
    // the commit.
    InstallCommit commit{[commit_fails]() -> std::expected<void, std::string> {
                             if (commit_fails)
                                 return std::unexpected("disk full");
                             return {};
                         },
                         "sha"};
    ::testing::internal::CaptureStderr();
    auto r = install_staged_files(manifest, staging, install, installed, commit);
    ::testing::internal::GetCapturedStderr();
    return r;
}

// Every test gets an install folder with three files of the old build, a player's save and a
// record file that no manifest lists. Staging and rollback sit beside it under one temp root,
// named as rollback_folder_for and staging_folder_for produce them.
struct InstallTest : ::testing::Test {
    test::TempFolder root;
    fs::path install = root.path() / "Game";
    fs::path staging = root.path() / "staging";
    fs::path rollback = root.path() / "rollback";

    void SetUp() override {
        write_text(install / "Veltrane.exe", "old exe");
        write_text(install / "data/a.pak", "old a");
        write_text(install / "data/old.pak", "old only");
        write_text(install / "saves/player.sav", "player");
        write_text(install / "installed_manifest.json", "old record");
        // Only staging is created here. The rollback path is left unused, so the tests can assert
        // that a finished install removed whatever it made there.
        ASSERT_TRUE(create_owned_folder(staging));
    }
    BuildManifest old_build() {
        return manifest_of({"Veltrane.exe", "data/a.pak", "data/old.pak"});
    }
    void stage(const std::string& path, const std::string& bytes) {
        write_text(staging / path, bytes);
    }
};

// The new build replaces the exe, keeps a.pak without staging it, adds n.pak in a new folder, and
// drops data/old.pak. The expected tree has no old.pak, and with no commit given the record file
// keeps its old content.
TEST_F(InstallTest, ReplacesAddsAndMovesObsoleteFilesAway) {
    stage("Veltrane.exe", "new exe");
    stage("data/new/n.pak", "new n");
    // The file's identity is taken before the install so it can be compared with the installed
    // file afterwards.
    auto staged_file = platform::file_identity(staging / "data/new/n.pak");
    auto r = install_staged_files(manifest_of({"Veltrane.exe", "data/a.pak", "data/new/n.pak"}),
                                  staging, install, old_build());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(tree_of(install), (test::Tree{{"Veltrane.exe", "new exe"},
                                            {"data", "<folder>"},
                                            {"data/a.pak", "old a"},
                                            {"data/new", "<folder>"},
                                            {"data/new/n.pak", "new n"},
                                            {"saves", "<folder>"},
                                            {"saves/player.sav", "player"},
                                            {"installed_manifest.json", "old record"}}));
    // A successful install leaves no rollback folder behind.
    EXPECT_FALSE(fs::exists(rollback));
    // Moved in by rename, not copied: the same file, gone from staging.
    ASSERT_TRUE(staged_file);
    EXPECT_EQ(staged_file, platform::file_identity(install / "data/new/n.pak"));
    EXPECT_FALSE(fs::exists(staging / "Veltrane.exe"));
#ifndef _WIN32
    // Downloads carry no file modes; the game's program must still be runnable.
    EXPECT_EQ(::access((install / "Veltrane.exe").c_str(), X_OK), 0);
    // Only the game's program gains the execute bit; other installed files stay without it.
    EXPECT_NE(::access((install / "data/new/n.pak").c_str(), X_OK), 0);
#endif
}

#ifndef _WIN32 // a tmpfs of its own: Linux only (listed in windows_left_out.txt)
// The install folder on a small disk of its own and staging elsewhere: the rename across the two
// fails, so the staged files are copied, and the disk fills up during the second one.
TEST(CrossDeviceInstall, AFullDiskIsReportedAsSuchAndRolledBackByteForByte) {
    // The 256k disk takes the exe but not the 512k a.pak. The failure must carry the system's own
    // "No space left on device" text inside the install's prefix.
    test::TempFolder root;
    TinyDisk disk(root.path() / "disk", "256k");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs CAP_SYS_ADMIN";
    auto install = root.path() / "disk/Game";
    auto staging = root.path() / "staging";
    write_text(install / "Veltrane.exe", "old exe");
    write_text(install / "data/a.pak", "old a");
    write_text(install / "installed_manifest.json", "old record");
    // The before snapshot is taken after the old build is written, so the comparison at the end
    // demands a byte-for-byte restore of it.
    auto before = tree_of(install);
    ASSERT_TRUE(create_owned_folder(staging));
    write_text(staging / "Veltrane.exe", "new exe");
    write_text(staging / "data/a.pak", std::string(std::size_t{512} * 1024, 'a')); // twice the disk
    auto staged = tree_of(staging);

    ::testing::internal::CaptureStderr();
    auto r = install_staged_files(manifest_of({"Veltrane.exe", "data/a.pak"}), staging, install,
                                  manifest_of({"Veltrane.exe", "data/a.pak"}));
    auto err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    auto inner = std::string("Install failed for data/a.pak: No space left on device");
    EXPECT_EQ(r.error(), "Update failed and was rolled back: " + inner);
    // The same inner message appears once in stderr, with the "rolling back" wording and a
    // trailing newline.
    EXPECT_EQ(err, "Update failed, rolling back: " + inner + "\n");
    EXPECT_EQ(tree_of(install), before);
    EXPECT_EQ(tree_of(staging), staged); // a copy leaves its source
    // The rollback folder is removed after a rollback as well as after success.
    EXPECT_FALSE(fs::exists(rollback_folder_for(install)));
}

// The install folder is a disk of its own (a second drive): staging and rollback lie beside it, on
// another file system, so every move of the install (in, to backup, back) crosses the two.
TEST(CrossDeviceInstall, AnInstallFolderThatIsAMountPointIsUpdatedAndRolledBack) {
    // The loop runs the failing commit first. That run must restore the old build exactly, so the
    // second run starts from the same folder and can then succeed.
    test::TempFolder root;
    auto install = root.path() / "Game";
    TinyDisk disk(install, "4m");
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs CAP_SYS_ADMIN";
    auto staging = root.path() / "staging";
    write_text(install / "Veltrane.exe", "old exe");
    write_text(install / "data/old.pak", "old only");
    write_text(install / "maps/y/a.pak", "old folder part");
    write_text(install / "maps/z", "old file");
    write_text(install / "saves/player.sav", "player");
    // The new build turns the folder maps/y into a file and the file maps/z into a folder, drops
    // data/old.pak and leaves saves alone. maps/y held only files of the old build, so it may give
    // way.
    auto installed = manifest_of({"Veltrane.exe", "data/old.pak", "maps/y/a.pak", "maps/z"});
    auto new_build = manifest_of({"Veltrane.exe", "maps/y", "maps/z/c.pak"});
    auto before = tree_of(install);
    for (bool commit_fails : {true, false}) {
        SCOPED_TRACE(commit_fails ? "rolled back" : "installed");
        // Staging is made and filled again on every pass, because a finished install has moved the
        // staged files out of it.
        ASSERT_TRUE(create_owned_folder(staging));
        write_text(staging / "Veltrane.exe", "new exe");
        write_text(staging / "maps/y", "new y");
        write_text(staging / "maps/z/c.pak", "new c");
        auto r = install_ending(new_build, staging, install, installed, commit_fails);
        EXPECT_FALSE(fs::exists(rollback_folder_for(install)));
        if (commit_fails) {
            EXPECT_EQ(r.error(), "Update failed and was rolled back: disk full");
            EXPECT_EQ(tree_of(install), before);
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(tree_of(install), (test::Tree{{"Veltrane.exe", "new exe"},
                                                {"maps", "<folder>"},
                                                {"maps/y", "new y"},
                                                {"maps/z", "<folder>"},
                                                {"maps/z/c.pak", "new c"},
                                                {"saves", "<folder>"},
                                                {"saves/player.sav", "player"}}));
    }
}

// A backup that cannot be made keeps the system's own message.
TEST(CrossDeviceInstall, ABackupThatDoesNotFitKeepsTheSystemsMessage) {
    // The rollback folder is a 64k disk of its own, too small for the 256k exe. Backing up the old
    // exe therefore fails, and the install must not touch the install folder.
    test::TempFolder root;
    auto install = root.path() / "Game";
    TinyDisk disk(install, "4m");
    TinyDisk beside(root.path() / "rollback", "64k");
    if (!disk.mounted() || !beside.mounted())
        GTEST_SKIP() << "mounting a tmpfs needs CAP_SYS_ADMIN";
    auto staging = root.path() / "staging";
    write_text(install / "Veltrane.exe",
               std::string(std::size_t{256} * 1024, 'o')); // larger than rollback
    auto before = tree_of(install);
    ASSERT_TRUE(create_owned_folder(staging));
    write_text(staging / "Veltrane.exe", "new exe");
    ::testing::internal::CaptureStderr();
    auto r = install_staged_files(manifest_of({"Veltrane.exe"}), staging, install,
                                  manifest_of({"Veltrane.exe"}));
    ::testing::internal::GetCapturedStderr();
    // The prefix "Backup failed for <relative path>" tells this failure apart from an install
    // failure like the one in the full-disk test.
    EXPECT_EQ(r.error(), "Update failed and was rolled back: Backup failed for Veltrane.exe: No "
                         "space left on device");
    EXPECT_EQ(tree_of(install), before);
}
#endif

// A plain file where the rollback folder belongs makes folder creation fail. Nothing has moved
// yet, so nothing is logged and nothing is rolled back.
TEST_F(InstallTest, AFileInTheRollbackPlaceStopsTheInstallBeforeAnyMove) {
    auto before = tree_of(install);
    write_text(rollback, "a file");
    stage("Veltrane.exe", "new exe");
    ::testing::internal::CaptureStderr();
    auto r = install_staged_files(manifest_of({"Veltrane.exe"}), staging, install, old_build());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to create rollback dir: ")) << r.error();
    EXPECT_EQ(tree_of(install), before);
    // The blocking file is left as it was.
    EXPECT_EQ(read_text(rollback), "a file");
}

// With staging gone, listing it fails. The error still says "rolled back", so the listing happens
// after the rollback phase has begun.
TEST_F(InstallTest, AStagingFolderThatCannotBeListedIsRolledBack) {
    fs::remove_all(staging);
    ::testing::internal::CaptureStderr();
    auto r = install_staged_files(old_build(), staging, install, old_build());
    auto err = ::testing::internal::GetCapturedStderr();
    auto inner = "Read dir error " + staging.string() + ": No such file or directory";
    EXPECT_EQ(r.error(), "Update failed and was rolled back: " + inner);
    EXPECT_EQ(err, "Update failed, rolling back: " + inner + "\n");
}

// The installed manifest lists obsolete paths that climb out with "..", are absolute, pass through
// a symlink, or name a kept file a second time through "//", "./" or a hard link. Only
// data/old.pak may go; nothing outside the install folder or shared with a kept file is removed.
TEST_F(InstallTest, ObsoletePathsNeverReachOutsideTheInstallFolder) {
    write_text(root.path() / "outside.txt", "outside");
    write_text(root.path() / "elsewhere/x.txt", "elsewhere");
#ifndef _WIN32 // wine cannot make links: WindowsLinks.* on a real Windows machine
    fs::create_directory_symlink(root.path() / "elsewhere", install / "link");
#endif
    // Old entries that escape, and old names of files the new build keeps.
    fs::create_hard_link(install / "data/a.pak", install / "data/alias.pak");
    auto installed = manifest_of({"../outside.txt", (root.path() / "outside.txt").string(),
                                  "link/x.txt", "data//a.pak", "./data/a.pak", "data/alias.pak",
                                  "data/old.pak", "saves/../../outside.txt"});
    auto r = install_staged_files(manifest_of({"Veltrane.exe", "data/a.pak"}), staging, install,
                                  installed);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_text(root.path() / "outside.txt"), "outside");
    EXPECT_EQ(read_text(root.path() / "elsewhere/x.txt"), "elsewhere");
    EXPECT_EQ(read_text(install / "data/a.pak"), "old a");
    EXPECT_EQ(read_text(install / "data/alias.pak"), "old a"); // one file with a kept one
    EXPECT_FALSE(fs::exists(install / "data/old.pak"));
}

// maps/m1 held only the old build's a.dat, so the folder is replaced by the new file, and the
// install still succeeds and cleans up.
TEST_F(InstallTest, AFolderOfTheOldBuildMayBecomeAFileOfTheNewOne) {
    write_text(install / "maps/m1/a.dat", "old map part");
    auto installed = old_build();
    installed.files.push_back({"maps/m1/a.dat", "h", 0, 0, "m"});
    stage("maps/m1", "new map");
    auto r = install_staged_files(manifest_of({"Veltrane.exe", "data/a.pak", "maps/m1"}), staging,
                                  install, installed);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_text(install / "maps/m1"), "new map");
    EXPECT_FALSE(fs::exists(rollback));
}

// deeper/user_notes.txt is in no manifest, so the folder maps/y cannot be replaced by a file. The
// install refuses before any move: no log, both trees unchanged and no rollback folder.
TEST_F(InstallTest, AFolderHoldingThePlayersFilesIsNeverReplacedByAFile) {
    write_text(install / "maps/y/a.pak", "old a");
    write_text(install / "maps/y/deeper/b.pak", "old b");
    write_text(install / "maps/y/deeper/user_notes.txt", "the player's");
    auto installed = old_build();
    installed.files.push_back({"maps/y/a.pak", "h", 0, 0, "a"});
    installed.files.push_back({"maps/y/deeper/b.pak", "h", 0, 0, "b"});
    stage("Veltrane.exe", "new exe");
    stage("maps/y", "new map");
    auto before = tree_of(install);
    auto staged = tree_of(staging);
    ::testing::internal::CaptureStderr();
    auto r =
        install_staged_files(manifest_of({"Veltrane.exe", "maps/y"}), staging, install, installed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Update failed: the new build puts a file where the folder " +
                             (install / "maps" / "y").string() +
                             " is, and that folder holds files that are not part of the game. "
                             "Move your files out of it, then update again.");
    EXPECT_EQ(tree_of(install), before);
    EXPECT_EQ(tree_of(staging), staged);
    EXPECT_FALSE(fs::exists(rollback));
    // The same refusal comes before any download, from the manifest alone.
    EXPECT_EQ(check_folders_giving_way(install, {"Veltrane.exe", "maps/y"}, installed).error(),
              r.error());
    // maps/y/a.pak keeps maps/y a folder, so nothing has to give way and the check passes.
    EXPECT_TRUE(check_folders_giving_way(install, {"maps/y/a.pak"}, installed));
}

// A file of the old build where the new one has a folder: moved aside like a replaced file, and
// put back when the install fails.
TEST_F(InstallTest, AFileOfTheOldBuildMayBecomeAFolderOfTheNewOne) {
    // The old file maps/z must become a folder holding c.pak and the nested d/e.pak.
    write_text(install / "maps/z", "old z");
    auto installed = old_build();
    installed.files.push_back({"maps/z", "h", 0, 0, "z"});
    auto new_build = manifest_of({"Veltrane.exe", "data/a.pak", "maps/z/c.pak", "maps/z/d/e.pak"});
    auto before = tree_of(install);
    for (bool commit_fails : {true, false}) {
        SCOPED_TRACE(commit_fails ? "rolled back" : "installed");
        stage("maps/z/c.pak", "new c");
        stage("maps/z/d/e.pak", "new e");
        auto staged = tree_of(staging);
        auto r = install_ending(new_build, staging, install, installed, commit_fails);
        // Whether the commit fails or not, no rollback folder remains.
        EXPECT_FALSE(fs::exists(rollback));
        if (commit_fails) {
            EXPECT_EQ(r.error(), "Update failed and was rolled back: disk full");
            EXPECT_EQ(tree_of(install), before);
            EXPECT_EQ(tree_of(staging), staged);
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        // Starting from before: the exe and a.pak were not staged and keep their old content, and
        // data/old.pak is dropped because the new build lacks it.
        auto expected = before;
        expected["maps/z"] = "<folder>";
        expected["maps/z/c.pak"] = "new c";
        expected["maps/z/d"] = "<folder>";
        expected["maps/z/d/e.pak"] = "new e";
        expected.erase("data/old.pak");
        EXPECT_EQ(tree_of(install), expected);
    }
}

// old/only/x.pak was the only file in two folder levels, so both levels go. kept still holds the
// player's file and stays, and a folder that was already empty is left alone.
TEST_F(InstallTest, FoldersEmptiedByDroppedFilesGoAndOthersStay) {
    write_text(install / "old/only/x.pak", "x");
    write_text(install / "kept/y.pak", "y");
    write_text(install / "kept/mine.txt", "the player's");
    fs::create_directories(install / "empty_before"); // not emptied by this update
    auto installed = old_build();
    installed.files.push_back({"old/only/x.pak", "h", 0, 0, "x"});
    installed.files.push_back({"kept/y.pak", "h", 0, 0, "y"});
    auto r = install_staged_files(old_build(), staging, install, installed);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(fs::exists(install / "old"));
    EXPECT_FALSE(fs::exists(install / "kept/y.pak"));
    EXPECT_EQ(read_text(install / "kept/mine.txt"), "the player's");
    EXPECT_TRUE(fs::is_directory(install / "empty_before"));
}

// Nothing is staged, yet the install succeeds: listed files without a staged copy are left as they
// are, and old.pak is still removed.
TEST_F(InstallTest, AnEmptyStagingFolderStillMovesObsoleteFiles) {
    auto r = install_staged_files(manifest_of({"Veltrane.exe", "data/a.pak"}), staging, install,
                                  old_build());
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(fs::exists(install / "data/old.pak"));
    EXPECT_EQ(read_text(install / "Veltrane.exe"), "old exe");
}

// The commit's own message follows the rollback prefix unchanged.
TEST_F(InstallTest, AFailingCommitRollsBack) {
    auto before = tree_of(install);
    stage("Veltrane.exe", "new exe");
    InstallCommit commit{[]() -> std::expected<void, std::string> {
                             return std::unexpected("Failed to save manifest: disk full");
                         },
                         "sha"};
    stage("data/a.pak", "new a");
    stage("data/new/n.pak", "new n");
    auto staged = tree_of(staging);
    ::testing::internal::CaptureStderr();
    auto r = install_staged_files(manifest_of({"Veltrane.exe", "data/a.pak", "data/new/n.pak"}),
                                  staging, install, old_build(), commit);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.error(), "Update failed and was rolled back: Failed to save manifest: disk full");
    // The tree equal to before shows that the backed-up exe and a.pak came back and data/new was
    // removed again.
    EXPECT_EQ(tree_of(install), before);
    // Every staged file had been moved in; every one is back in staging.
    EXPECT_EQ(tree_of(staging), staged);
}

// A run cut short in the middle of its moves, as it is left on disk.
struct InterruptedInstall : InstallTest {
    // A snapshot of the clean old build, taken before cut_short changes anything.
    test::Tree before;
    void SetUp() override {
        InstallTest::SetUp();
        before = tree_of(install);
        cut_short();
    }
    // From the old build and an empty staging folder (as a recovery leaves them).
    void cut_short() {
        // The journal in the rollback folder records the install folder, the digest of the record
        // this run would commit, the folders it created, and its planned moves in order, each
        // tagged replace, add or obsolete.
        ASSERT_TRUE(create_owned_folder(rollback));
        InstallJournal j;
        j.install_dir = install.string();
        // The tests show recovery keeps the new build when installed_manifest.json hashes to this
        // value (content "new record") and restores the old one otherwise.
        j.committed_sha256 = platform::sha256_hex("new record");
        j.created_folders = {"data/new"};
        j.entries = {{"replace", "Veltrane.exe"},
                     {"add", "data/new/n.pak"},
                     {"replace", "data/a.pak"},
                     {"obsolete", "data/old.pak"}};
        ASSERT_TRUE(write_install_journal(rollback, j));
        // Backed up and moved in; added (moved in); a.pak and old.pak not reached yet.
        stage("Veltrane.exe", "new exe");
        stage("data/new/n.pak", "new n");
        stage("data/a.pak", "new a");
        // Staging is snapshotted while it still holds all three files, so a full recovery must
        // bring back exactly this.
        staged = tree_of(staging);
        // The first two journal entries are carried out: the exe is backed up and replaced, and
        // n.pak is added in the created folder. a.pak and old.pak are left untouched.
        fs::rename(install / "Veltrane.exe", rollback / "Veltrane.exe");
        fs::create_directories(install / "data/new");
        fs::rename(staging / "Veltrane.exe", install / "Veltrane.exe");
        fs::rename(staging / "data/new/n.pak", install / "data/new/n.pak");
        // A half-written record beside the real one. before has no .tmp file, so a recovery must
        // delete it.
        write_text(install / "installed_manifest.tmp", "new rec");
    }
    test::Tree staged;
};

TEST_F(InterruptedInstall, TheNextRunPutsEveryMovedFileBackFirst) {
    ASSERT_TRUE(recover_interrupted_install(install));
    EXPECT_EQ(tree_of(install), before);
    EXPECT_EQ(tree_of(staging), staged);
    EXPECT_FALSE(fs::exists(rollback));
}

// With the committed record in place the run counts as finished. Recovery keeps the new files and
// only clears the rollback folder.
TEST_F(InterruptedInstall, AnInstallThatHadWrittenItsRecordKeepsTheNewBuild) {
    write_text(install / "installed_manifest.json", "new record");
    fs::remove(install / "installed_manifest.tmp");
    auto after = tree_of(install);
    ASSERT_TRUE(recover_interrupted_install(install));
    EXPECT_EQ(tree_of(install), after);
    EXPECT_FALSE(fs::exists(rollback));
}

// This manifest lists data/old.pak, so the install keeps it. The staged a.pak was never moved and
// is installed along with the two files recovery returned to staging.
TEST_F(InterruptedInstall, InstallStagedFilesRecoversBeforeItStarts) {
    // The recovery puts the moved-in files back into staging; the install then takes them all.
    auto r = install_staged_files(
        manifest_of({"Veltrane.exe", "data/a.pak", "data/new/n.pak", "data/old.pak"}), staging,
        install, old_build());
    ASSERT_TRUE(r) << r.error();
    auto expected = before;
    expected["Veltrane.exe"] = "new exe";
    expected["data/a.pak"] = "new a";
    expected["data/new"] = "<folder>";
    expected["data/new/n.pak"] = "new n";
    EXPECT_EQ(tree_of(install), expected);
}

// Reading the status first runs the recovery, so the folder is back to before and is reported as
// installed.
TEST_F(InterruptedInstall, TheStatusPutsTheFolderRightBeforeItReadsIt) {
    auto status = game_status_in(install, [] { return false; });
    ASSERT_TRUE(status) << status.error();
    EXPECT_TRUE(status->installed);
    EXPECT_EQ(tree_of(install), before);
    EXPECT_FALSE(fs::exists(rollback));
}

TEST_F(InterruptedInstall, AFailedRecoveryIsTheStatusErrorAndRefusesTheLaunch) {
    // A truncated journal cannot be parsed, so recovery stops and leaves everything in its
    // half-moved state.
    write_text(rollback / install_journal_name, "{\"install_dir\":");
    auto mixed = tree_of(install);
    auto status = game_status_in(install, [] { return false; });
    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().starts_with(
        "Failed to restore the previous installation: the install journal in " + rollback.string() +
        " cannot be read ("))
        << status.error();
    LauncherConfig config;
    config.cdn_url = "http://127.0.0.1:1";
    // The launch fails with the very same message as the status.
    EXPECT_EQ(launch_game_in(install, config, {}, "a", "r").error(), status.error());
    EXPECT_EQ(tree_of(install), mixed); // nothing was deleted
    // The backed-up exe stays in the rollback folder for a later recovery.
    EXPECT_TRUE(fs::exists(rollback / "Veltrane.exe"));
}

// Every other command that reads or uses the install folder puts it right first as well.
TEST_F(InterruptedInstall, StartUpAndTheOtherCommandsPutTheFolderRightFirst) {
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // Each command runs with a fresh temp home pointing at the install, must leave the folder
    // restored, and is followed by a new cut_short.
    const std::vector<Case> cases{
        {"start-up", [] { startup_update_check(nullptr); }},
        {"installed version", [] { (void)get_installed_version(); }},
        {"install-path change",
         [&] { ASSERT_TRUE(set_install_path((root.path() / "Other").string())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        ASSERT_TRUE(set_install_path(install.string()));
        c.run();
        EXPECT_EQ(tree_of(install), before);
        EXPECT_FALSE(fs::exists(rollback));
        // cut_short rewrites the journal and re-stages the files that the recovery returned to
        // staging.
        cut_short(); // again, for the next case
    }
    test::TempHome home;
    ASSERT_TRUE(set_install_path(install.string()));
    // The running check of the machine would see other test runs' stand-in games.
    auto removed = uninstall_game_in(launcher_folders(std::nullopt), [] { return false; });
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_FALSE(fs::exists(install));
    EXPECT_FALSE(fs::exists(rollback)); // nothing left to restore into a removed folder
}

// No journal exists, but the rollback place holds a file. Recovery refuses it and keeps the file;
// once the folder is empty, recovery succeeds and removes it.
TEST(RollbackFolder, APlayersFolderIsRefusedAndKept) {
    test::TempFolder root;
    auto install = root.path() / "Game";
    write_text(root.path() / "rollback/mine.txt", "player data");
    auto r = recover_interrupted_install(install);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Failed to create rollback dir: ")) << r.error();
    EXPECT_EQ(read_text(root.path() / "rollback/mine.txt"), "player data");
    fs::remove(root.path() / "rollback/mine.txt"); // an empty folder is no one's data
    EXPECT_TRUE(recover_interrupted_install(install));
    EXPECT_FALSE(fs::exists(root.path() / "rollback"));
}

// Both folders are siblings of the install folder, and a trailing slash is ignored. The root "/"
// yields "/staging", and a bare relative name yields a bare "staging".
TEST(RollbackFolder, LiesBesideTheInstallFolderOrInsideARoot) {
    EXPECT_EQ(rollback_folder_for("/games/Game"), fs::path("/games/rollback"));
    EXPECT_EQ(rollback_folder_for("/games/Game/"), fs::path("/games/rollback"));
    EXPECT_EQ(staging_folder_for("/games/Game"), fs::path("/games/staging"));
    EXPECT_EQ(staging_folder_for("/"), fs::path("/staging"));
    EXPECT_EQ(staging_folder_for("Game"), fs::path("staging"));
}

} // namespace
} // namespace veltrane

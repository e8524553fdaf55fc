// The process layer on a real system: the running test against real processes, starting a
// program with its environment, capturing a program's output, deleting a folder tree.

#include "platform/files.hpp"
#include "platform/processes.hpp"
#include "platform/remove_tree.hpp"
#include "support/standin_game.hpp"
#include "support/temp_home.hpp"
#include "support/test_env.hpp"

#include <fstream>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// A name longer than the 15 characters the kernel keeps as a process's short name, unique to
// this test run so that no other process can carry it.
std::string unique_image_name() {
    // getpid comes from unistd.h here and from process.h on Windows.
    return "standin-probe-" + std::to_string(::getpid()) + "-lingering.bin";
}

TEST(ImageRunning, SeesAProgramByItsFullFileNameUntilItEnds) {
    test::TempHome home;
    auto folder = home.root() / "probe";
    auto image = unique_image_name();
    auto program = test::place_standin(folder, image);
    // Checked before the start, so a later true can only come from this program.
    ASSERT_FALSE(platform::image_running(image));

    test::StandinWatch watch(folder);
    ASSERT_TRUE(platform::start_program(program, {}));
    ASSERT_EQ(watch.wait_for(1).size(), 1u);
    EXPECT_TRUE(platform::image_running(image));
    // Both the 15-character prefix and a longer name must miss, so the match is on the whole name,
    // exactly.
    EXPECT_FALSE(platform::image_running(image.substr(0, 15)));
    EXPECT_FALSE(platform::image_running(image + "x"));
    watch.kill_all();
    // A process ends asynchronously, so the test polls instead of checking once.
    EXPECT_TRUE(test::wait_until([&] { return !platform::image_running(image); }));
}

TEST(StartProgram, GivesTheLauncherEnvironmentWithOverridesAndNoArguments) {
    test::TempHome home;
    auto folder = home.root() / "start";
    auto program = test::place_standin(folder, "recorder.bin");
    test::set_env("STANDIN_INHERITED", "kept");
    test::set_env("STANDIN_REPLACED", "old");
    platform::StartOptions options;
    // STANDIN_REPLACED shows that an override wins over the inherited value. STANDIN_ADDED keeps
    // its spaces, so values are passed untrimmed.
    options.env = {{"STANDIN_REPLACED", "new"}, {"STANDIN_ADDED", " spaced "}};
    options.no_console = true;
    ASSERT_TRUE(platform::start_program(program, options));
    test::StandinWatch watch(folder);
    auto records = watch.wait_for(1);
    ASSERT_EQ(records.size(), 1u);
    // argc of 1 means the program got only its own name, and its working directory is the
    // caller's.
    EXPECT_EQ(records[0].argc, 1);
    EXPECT_EQ(records[0].cwd, fs::current_path().string());
    EXPECT_EQ(records[0].env["STANDIN_INHERITED"], "kept");
    EXPECT_EQ(records[0].env["STANDIN_REPLACED"], "new");
    EXPECT_EQ(records[0].env["STANDIN_ADDED"], " spaced ");
    test::unset_env("STANDIN_INHERITED");
    test::unset_env("STANDIN_REPLACED");
}

TEST(StartProgram, FailsWithTheSystemMessage) {
#ifdef _WIN32
    // On Windows the expected text is the system message for a missing file. Elsewhere it is the C
    // library's text for that error.
    const std::string no_file = platform::system_message(ERROR_FILE_NOT_FOUND);
#else
    const std::string no_file = "No such file or directory";
#endif
    test::TempHome home;
    auto missing = platform::start_program(home.root() / "nothing-here", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), no_file);

    fs::create_directories(home.root() / "Veltrane.exe");
    auto folder = platform::start_program(home.root() / "Veltrane.exe", {});
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), test::folder_start_error(home.root() / "Veltrane.exe"));

    platform::StartOptions nul;
    nul.env = {{"STANDIN_BAD", std::string("a\0b", 3)}};
    // A value with an embedded NUL makes start_program fail; only the failure is checked.
    EXPECT_FALSE(platform::start_program("/bin/true", nul));
}

TEST(RunCaptured, ReadsBothStreamsAndTheExitCode) {
    auto run = platform::run_captured(
        "sh", {"-c", "head -c 200000 /dev/zero | tr '\\0' o; echo err >&2; read x; exit 3"});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out.size(), 200000u);
    EXPECT_EQ(run->err, "err\n");
    EXPECT_EQ(run->exit_status, 3);
    // A program not found on the search path is an error, not a run with an exit status.
    EXPECT_FALSE(platform::run_captured("no-such-program-anywhere", {}));
}

TEST(RemoveTree, DeletesEverythingInsideButNothingBehindLinks) {
    test::TempHome home;
    auto outside = home.root() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    auto tree = home.root() / "tree";
    fs::create_directories(tree / "a" / "b");
    std::ofstream(tree / "a" / "b" / "file") << "x";
    // The link points outside the tree. Removing the tree must remove the link itself without
    // deleting what it points to.
    fs::create_directory_symlink(outside, tree / "a" / "link");
    ASSERT_TRUE(platform::remove_tree(tree));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    // A path that does not exist counts as removed.
    EXPECT_TRUE(platform::remove_tree(home.root() / "not-there"));
}

} // namespace
} // namespace veltrane

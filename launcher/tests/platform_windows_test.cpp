// The Windows platform layer on the real system (run under wine here): what differs from Linux in
// environment handling, C runtime messages, deleting trees, path text, links and junctions, and
// where the task list is started from.

#include "platform/file_identity.hpp"
#include "platform/file_stream.hpp"
#include "platform/processes.hpp"
#include "platform/remove_tree.hpp"
#include "support/standin_game.hpp"
#include "support/temp_home.hpp"
#include "text/path_text.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <windows.h>

namespace veltrane {
namespace {

namespace fs = std::filesystem;

// True only when the link is really there: some systems (wine 8) report success and make none.
bool make_folder_link(const fs::path& link, const fs::path& target) {
    // The directory flag makes a folder link. The unprivileged flag allows creation without
    // elevated rights where the system permits it.
    return CreateSymbolicLinkW(link.c_str(), target.c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY |
                                   SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
           GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(WindowsStartProgram, RefusesANulThatWouldInjectAVariable) {
    test::TempHome home;
    auto folder = home.root() / "probe";
    auto program = test::place_standin(folder, "probe.exe");
    test::StandinWatch watch(folder);
    platform::StartOptions options;
    // The length 20 keeps the NUL. The environment block separates entries with NULs, so the
    // value's tail would otherwise read as a second variable.
    options.env = {{"PROBE_VAR", std::string("v\0PROBE_INJECTED=yes", 20)}};
    auto started = platform::start_program(program, options);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "invalid environment variable PROBE_VAR");

    // Without the NUL the same start works and the child sees the value whole.
    options.env = {{"PROBE_VAR", "v PROBE_INJECTED=yes"}};
    ASSERT_TRUE(platform::start_program(program, options));
    auto records = watch.wait_for(1);
    ASSERT_EQ(records.size(), 1u);
    // The watch records the child's environment: the value arrives whole and no extra variable
    // exists.
    EXPECT_EQ(records[0].env["PROBE_VAR"], "v PROBE_INJECTED=yes");
    EXPECT_FALSE(records[0].env.contains("PROBE_INJECTED"));
}

TEST(WindowsFileStream, ReportsTheRuntimesOwnMessages) {
    test::TempHome home;
    // Opening a folder and opening a missing file give the C runtime's own texts for its
    // permission and no-such-entry errors.
    auto folder = platform::InputFile::open(home.root());
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "Permission denied");
    auto missing = platform::InputFile::open(home.root() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(WindowsRemoveTree, DeletesReadOnlyFilesAndFolders) {
    test::TempHome home;
    auto tree = home.root() / "Game";
    fs::create_directories(tree / "data");
    std::ofstream(tree / "data" / "pak0.bin") << "x";
    std::ofstream(tree / "Veltrane.exe") << "x";
    ASSERT_TRUE(SetFileAttributesW((tree / "data" / "pak0.bin").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW((tree / "Veltrane.exe").c_str(), FILE_ATTRIBUTE_READONLY));
    // Marks the folder read-only as well, so remove_tree meets the attribute on files and folders
    // alike.
    ASSERT_TRUE(SetFileAttributesW((tree / "data").c_str(),
                                   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    auto removed = platform::remove_tree(tree);
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_FALSE(platform::entry_exists(tree));
    EXPECT_TRUE(platform::remove_tree(tree)); // nothing left is no failure
}

TEST(WindowsRemoveTree, RemovesALinkedFolderButNothingBehindIt) {
    test::TempHome home;
    auto outside = home.root() / "outside";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    auto tree = home.root() / "tree";
    fs::create_directories(tree);
    // The link points outside the tree; removing the tree must take only the link.
    ASSERT_TRUE(make_folder_link(tree / "link", outside));
    ASSERT_TRUE(platform::remove_tree(tree));
    EXPECT_FALSE(platform::entry_exists(tree));
    EXPECT_TRUE(platform::entry_exists(outside / "keep.txt"));
}

TEST(WindowsPathText, UnpairedSurrogatesBecomeReplacementCharacters) {
    struct Case {
        std::wstring name;
        std::string text;
    };
    // Each lone surrogate, high or low, becomes one three-byte replacement sequence, as does each
    // half of a reversed pair. A proper pair becomes one four-byte character, and the backslash
    // passes through.
    for (const auto& c : {
             Case{L"plain", "plain"},
             Case{std::wstring{L'a', wchar_t(0xD800), L'b'}, "a\xEF\xBF\xBD"
                                                             "b"},
             Case{std::wstring{L'a', wchar_t(0xDC00)}, "a\xEF\xBF\xBD"},
             Case{std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
             Case{std::wstring{wchar_t(0xD83D), wchar_t(0xDE80)}, "\xF0\x9F\x9A\x80"},
             Case{L"caf\u00e9\\\u65e5", "caf\xC3\xA9\\\xE6\x97\xA5"},
         })
        EXPECT_EQ(path_text(fs::path(c.name)), c.text);
}

TEST(WindowsLinks, AreSeenAndResolvedByTheSystem) {
    test::TempHome home;
    auto target = home.root() / "real";
    fs::create_directories(target / "sub");
    ASSERT_TRUE(make_folder_link(home.root() / "link", target));
    // The link is reported as a link, not as the folder it leads to.
    EXPECT_EQ(platform::entry_kind(home.root() / "link"), platform::EntryKind::link);
    EXPECT_EQ(platform::entry_kind(target), platform::EntryKind::folder);

    // later does not exist, yet both paths resolve. The one through the link ends at the real
    // folder with backslash separators.
    auto real = platform::resolved_path(target / "sub" / "later");
    auto through_link = platform::resolved_path(home.root() / "link" / "sub" / "later");
    ASSERT_TRUE(real && through_link);
    EXPECT_EQ(path_text(*through_link), path_text(*real));
    EXPECT_TRUE(path_text(*real).ends_with("\\real\\sub\\later")) << path_text(*real);
}

TEST(WindowsTaskList, IsStartedFromTheSystemFolderNotTheCurrentOne) {
    test::TempHome home;
    auto decoy_folder = home.root() / "cwd";
    test::place_standin(decoy_folder, "tasklist.exe");
    test::StandinWatch watch(decoy_folder);
    auto before = fs::current_path();
    // A decoy tasklist.exe sits in the current folder during the call. The old folder is restored
    // before any expectation, so the rest of the run is unaffected.
    fs::current_path(decoy_folder);
    bool running = platform::image_running("no-such-image.exe");
    fs::current_path(before);
    // No image of that name runs, and the watch must record no start of the decoy.
    EXPECT_FALSE(running);
    EXPECT_TRUE(watch.records().empty()) << "the tasklist.exe of the current folder was started";
}

} // namespace
} // namespace veltrane

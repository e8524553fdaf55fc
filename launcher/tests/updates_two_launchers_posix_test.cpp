// Two launcher processes on one install folder: a helper process (tests/programs/
// updates_install_helper.cpp) installs while this one, the second launcher, polls the status and
// the installed version, which settle the folder when an install was cut short. They must never
// repair the other process's install under way: the folder ends exactly the new build, whatever
// the instants of the polls. Work of the second launcher that would change the folder is refused
// with the running-work texts until the first ends, by the system's lock, which a kill releases.

#include "commands/game/game_status.hpp"
#include "commands/game/install_path_commands.hpp"
#include "commands/game/uninstall.hpp"
#include "commands/game_work/game_work_guard.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "commands/updates/download_update.hpp"
#include "commands/updates/update_commands.hpp"
#include "support/cdn_fixture.hpp"
#include "support/install_helper_process.hpp"
#include "support/temp_home.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace veltrane {
namespace two_launchers { // apart from the names of the kill test in one unity batch
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The exit status once it has ended; none while it runs.
std::optional<int> ended(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid)
        return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<test::SampleFile> build(int version) {
    std::vector<test::SampleFile> files;
    for (int i = 0; i < 90; ++i) {
        if ((version == 1 && i >= 80) || (version == 2 && i < 10))
            continue; // added and dropped by version 2
        std::string content(32 * 1024 + i * 300, static_cast<char>('a' + i % 26));
        if (i % 3 != 0) // a third stays the same
            content += "version " + std::to_string(version);
        files.push_back({"data/set" + std::to_string(i % 5) + "/file" + std::to_string(i) + ".pak",
                         content, i % 2 == 0, ""});
    }
    files.push_back({"Veltrane.exe", "game v" + std::to_string(version), false, ""});
    return files;
}

// The paths whose content differs between two trees (a few of them), for a short failure text.
std::string differences(const test::Tree& a, const test::Tree& b) {
    std::string out;
    int shown = 0;
    for (const auto& [path, content] : a) {
        auto it = b.find(path);
        if ((it == b.end() || it->second != content) && shown++ < 5)
            out += " " + path + (it == b.end() ? " (missing)" : " (other content)");
    }
    for (const auto& [path, content] : b)
        if (!a.contains(path) && shown++ < 5)
            out += " " + path + " (extra)";
    return out.empty() ? " none" : out;
}

void copy_tree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

// Microseconds between two polls of the second launcher: as fast as it can, then slower.
class PolledInstall : public ::testing::TestWithParam<int> {};

TEST_P(PolledInstall, EndsExactlyTheNewBuildWhateverTheInstantsOfTheOtherLaunchersPolls) {
    test::CdnFixture cdn;
    test::TempFolder root;
    auto install = root.path() / "Game";
    auto pristine = root.path() / "pristine";
    auto rollback = rollback_folder_for(install);
    cdn.publish("stable", "1.0.0", build(1));
    ASSERT_EQ(test::wait_for_exit(test::start_install_helper(cdn.cdn_url(), install)), 0);
    auto old_tree = test::tree_of(install);
    copy_tree(install, pristine);
    cdn.publish("stable", "2.0.0", build(2));
    ASSERT_EQ(test::wait_for_exit(test::start_install_helper(cdn.cdn_url(), install)), 0);
    auto new_tree = test::tree_of(install);
    ASSERT_FALSE(old_tree == new_tree);

    const auto pause = std::chrono::microseconds(GetParam());
    int polls = 0, polls_in_install = 0, round = 0;
    std::set<std::string> versions_seen;
    // Enough rounds that some polls fall inside the other's install (bounded in rounds and time).
    auto began = Clock::now();
    for (; round < 3 || (polls_in_install < 3 && round < 20 && Clock::now() - began < 60s);
         ++round) {
        copy_tree(pristine, install);
        fs::remove_all(staging_folder_for(install));
        pid_t pid = test::start_install_helper(cdn.cdn_url(), install);
        ASSERT_GT(pid, 0);
        std::optional<int> exit_code;
        while (!(exit_code = ended(pid))) {
            bool installing = fs::exists(rollback);
            auto status = game_status_in(install, [] { return false; });
            ASSERT_TRUE(status) << status.error();
            versions_seen.insert(status->version);
            versions_seen.insert(get_installed_version(install));
            ++polls;
            polls_in_install += installing && fs::exists(rollback);
            if (pause.count() > 0)
                std::this_thread::sleep_for(pause);
        }
        EXPECT_EQ(*exit_code, 0) << "round " << round;
        auto tree = test::tree_of(install);
        EXPECT_TRUE(tree == new_tree)
            << "round " << round
            << ": not the new build; differences:" << differences(new_tree, tree);
        EXPECT_FALSE(fs::exists(rollback)) << "round " << round;
        auto after = game_status_in(install, [] { return false; });
        ASSERT_TRUE(after) << after.error();
        EXPECT_EQ(after->version, "2.0.0");
    }
    // What a poll reports is what the folder holds: one build's version or the other's (while the
    // game's program itself is being replaced, none).
    for (const auto& v : versions_seen)
        EXPECT_TRUE(v == "1.0.0" || v == "2.0.0" || v == "not installed") << v;
    EXPECT_GE(polls_in_install, 1) << "no poll fell inside an install in " << round << " rounds";
    RecordProperty("rounds", round);
    RecordProperty("polls", polls);
    RecordProperty("polls_in_install", polls_in_install);
}

INSTANTIATE_TEST_SUITE_P(PollIntervals, PolledInstall, ::testing::Values(0, 1000, 5000, 25000),
                         [](const auto& info) {
                             return "Every" + std::to_string(info.param) + "us";
                         });

TEST(TwoLaunchers, FolderWorkIsRefusedWhileTheOtherDownloadsAndAKillReleasesIt) {
    test::TempHome home; // before the first launcher starts: both share its data folder
    auto install = home.data_folder() / "Game";
    test::CdnFixture cdn;
    auto m = cdn.publish("stable", "1.0.0",
                         {{"Veltrane.exe", "game v1", false, ""},
                          {"data/big.pak", std::string(std::size_t{256} * 1024, 'b'), false, ""}});
    auto slow = "/stable/1.0.0/" + m.files[1].download_url;
    cdn.set_fault(slow, test::Fault{.stall_body = true}); // the first launcher downloads for ever
    pid_t first = test::start_install_helper(cdn.cdn_url(), install);
    ASSERT_GT(first, 0);
    struct Reap {
        pid_t pid;
        ~Reap() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                test::wait_for_exit(pid);
            }
        }
    } reap{first};
    auto give_up = Clock::now() + 60s;
    while (cdn.request_count(slow) == 0 && Clock::now() < give_up && !ended(first))
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(cdn.request_count(slow), 1u);

    UpdateContext context{cdn.cdn_url(), *http::make_client({5000ms, 2000ms}), install};
    DownloadCounters counters;
    RunningCheck not_running = [] { return false; };
    LauncherFolders folders;
    folders.install_dir = install;
    folders.default_install_dir = install;
    auto requests = cdn.requested_paths().size();
    EXPECT_EQ(run_download_update(context, "stable", counters, not_running).error(),
              download_already_running);
    EXPECT_EQ(cdn.requested_paths().size(), requests); // refused before any request
    EXPECT_EQ(uninstall_game_in(folders, not_running).error(), uninstall_during_download);
    EXPECT_EQ(set_install_path(test::absolute_path("/srv/Elsewhere")).error(),
              install_path_during_download);
    EXPECT_EQ(get_install_path(), install.string());
    EXPECT_TRUE(game_status_in(install, not_running)); // reading goes on
    EXPECT_FALSE(running_game_work());                 // nothing of this process's own

    // A kill -9 of the first launcher: the system drops its lock, and the folder is free.
    ::kill(first, SIGKILL);
    test::wait_for_exit(first);
    reap.pid = -1;
    cdn.clear_faults();
    auto r = run_download_update(context, "stable", counters, not_running);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "1.0.0");
}

} // namespace
} // namespace two_launchers
} // namespace veltrane

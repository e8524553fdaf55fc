// An install killed (SIGKILL) at random points: the next run must leave the install folder
// exactly the old build or exactly the new one, never a mix, and an install it undoes leaves
// every downloaded file in staging again.

#include "commands/game/game_status.hpp"
#include "commands/install_folder/owned_folders.hpp"
#include "commands/updates/download_update.hpp"
#include "support/cdn_fixture.hpp"
#include "support/install_helper_process.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Leaves an ended process unreaped, so that its exit status is still there for wait_for_exit.
bool still_running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Waits until `file` appears; false when the process ended first.
bool wait_for_file(pid_t pid, const fs::path& file) {
    for (;;) {
        if (fs::exists(file))
            return true;
        if (!still_running(pid))
            return false;
        std::this_thread::sleep_for(20us);
    }
}

std::vector<test::SampleFile> build(int version) {
    std::vector<test::SampleFile> files;
    for (int i = 0; i < 120; ++i) {
        bool changes = i % 3 != 0; // a third stays the same
        if (version == 1 && i >= 110)
            continue; // added by version 2
        if (version == 2 && i < 10)
            continue; // dropped by version 2
        std::string content(48 * 1024 + i * 500, static_cast<char>('a' + i % 26));
        if (changes)
            content += "version " + std::to_string(version);
        files.push_back({"data/set" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".pak",
                         content, i % 2 == 0, ""});
    }
    files.push_back({"Veltrane.exe", "game v" + std::to_string(version), false, ""});
    // Files that change kind, and a folder that version 2 empties.
    if (version == 1) {
        files.push_back({"maps/y/a.pak", "y part a", false, ""});
        files.push_back({"maps/y/b.pak", "y part b", true, ""});
        files.push_back({"maps/z", "z as a file", false, ""});
        files.push_back({"old/only/x.pak", "dropped", false, ""});
    } else {
        files.push_back({"maps/y", "y as a file", false, ""});
        files.push_back({"maps/z/c.pak", "z part c", true, ""});
    }
    return files;
}

// The files of version 2 that an update from version 1 downloads, by path.
std::map<std::string, std::string> staged_by_the_update() {
    std::map<std::string, std::string> old_files, staged;
    for (const auto& f : build(1))
        old_files[f.path] = f.content;
    for (const auto& f : build(2))
        if (auto it = old_files.find(f.path); it == old_files.end() || it->second != f.content)
            staged[f.path] = f.content;
    return staged;
}

// Replaces what is inside `to` (which may be a mount point) with a copy of `from`.
void copy_tree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(to))
        fs::remove_all(entry.path());
    fs::copy(from, to, fs::copy_options::recursive);
}

// The install folder on the file system of its parent, or a disk of its own (every move of the
// install then crosses two file systems).
class KilledInstall : public ::testing::TestWithParam<bool> {};

TEST_P(KilledInstall, TheNextRunLeavesExactlyTheOldOrTheNewBuild) {
    test::CdnFixture cdn;
    test::TempFolder root;
    auto install = root.path() / "Game";
    bool own_disk = GetParam();
    if (own_disk) {
        fs::create_directories(install);
        if (::mount("tmpfs", install.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64m") != 0)
            GTEST_SKIP() << "mounting a tmpfs needs CAP_SYS_ADMIN";
    }
    struct Unmount {
        fs::path dir;
        bool armed;
        ~Unmount() {
            if (armed)
                ::umount2(dir.c_str(), MNT_DETACH);
        }
    } unmount{install, own_disk};
    auto pristine = root.path() / "pristine";
    auto journal = rollback_folder_for(install) / install_journal_name;

    cdn.publish("stable", "1.0.0", build(1));
    ASSERT_EQ(test::wait_for_exit(test::start_install_helper(cdn.cdn_url(), install)), 0);
    auto old_tree = test::tree_of(install);
    copy_tree(install, pristine);

    // One whole run to learn the new build and how long a run and its install take.
    cdn.publish("stable", "2.0.0", build(2));
    auto started = Clock::now();
    pid_t pid = test::start_install_helper(cdn.cdn_url(), install);
    // The journal lives for some tens of milliseconds: a poll paused longer than that on a busy
    // machine misses it. The window then starts as the whole run, and the rounds narrow it.
    bool saw_journal = wait_for_file(pid, journal);
    auto install_began = Clock::now();
    ASSERT_EQ(test::wait_for_exit(pid), 0);
    auto whole = Clock::now() - started;
    auto install_time = saw_journal ? Clock::now() - install_began : whole;
    auto new_tree = test::tree_of(install);
    ASSERT_NE(old_tree, new_tree);

    std::mt19937 rng(20260101);
    int killed_in_install = 0, killed_alive = 0, ended_old = 0, ended_new = 0;
    // The kills aimed at the install fall within `window` of its start. A kill that found the
    // install already over shows it ran faster than the measured one (a busy machine slows
    // some runs and not others): the window halves. The rounds go on until enough kills have
    // landed inside the install, within a bound of rounds and of time.
    auto window = install_time;
    auto rounds_began = Clock::now();
    auto more_rounds = [&](int round) {
        if (round < 24)
            return true;
        return (killed_in_install < 4 || killed_alive < 16) && round < 120 &&
               Clock::now() - rounds_began < 60s;
    };
    int round = 0;
    for (; more_rounds(round); ++round) {
        copy_tree(pristine, install);
        fs::remove_all(staging_folder_for(install));
        pid = test::start_install_helper(cdn.cdn_url(), install);
        ASSERT_GT(pid, 0);
        bool in_install = round % 6 != 0; // every sixth round: anywhere in the run
        bool alive = true;
        if (in_install) {
            alive = wait_for_file(pid, journal);
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(window).count();
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (us + 1)));
        } else {
            auto us = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (us + 1)));
        }
        bool journal_there = fs::exists(journal);
        if (alive)
            ::kill(pid, SIGKILL);
        test::wait_for_exit(pid);
        killed_in_install += alive && journal_there;
        killed_alive += alive;
        if (in_install && alive && !journal_there)
            window /= 2;

        // The next start cannot reach the CDN: the update puts the folder right before it fails,
        // and so does the status, before it reads anything.
        cdn.set_fault("/stable/latest.json", test::Fault{.status = 500});
        std::optional<std::string> version;
        if (round % 2 == 0) {
            EXPECT_EQ(test::wait_for_exit(test::start_install_helper(cdn.cdn_url(), install)), 1);
        } else {
            auto status = game_status_in(install, [] { return false; });
            ASSERT_TRUE(status) << status.error();
            version = status->version;
        }
        cdn.clear_faults();
        auto tree = test::tree_of(install);
        bool is_old = tree == old_tree;
        bool is_new = tree == new_tree;
        EXPECT_TRUE(is_old || is_new) << "round " << round << ": a mix of builds";
        if (version) {
            EXPECT_EQ(*version, is_new ? "2.0.0" : "1.0.0") << "round " << round;
        }
        EXPECT_FALSE(fs::exists(rollback_folder_for(install))) << "round " << round;
        if (alive && journal_there && is_old) {
            // Undone mid-install: what had been moved in is back in staging, whole.
            for (const auto& [path, content] : staged_by_the_update())
                EXPECT_EQ(test::read_text(staging_folder_for(install) / path), content)
                    << "round " << round << ": " << path;
        }
        ended_old += is_old;
        ended_new += is_new;
        if (round % 5 == 4) { // and a run that can reach the CDN finishes the update
            EXPECT_EQ(test::wait_for_exit(test::start_install_helper(cdn.cdn_url(), install)), 0);
            EXPECT_EQ(test::tree_of(install), new_tree) << "round " << round;
        }
    }
    // Most kills must have hit a live run, and a fair share of them the moves themselves.
    EXPECT_GE(killed_alive, 16);
    EXPECT_GE(killed_in_install, 4);
    RecordProperty(
        "install_us",
        static_cast<int>(
            std::chrono::duration_cast<std::chrono::microseconds>(install_time).count()));
    RecordProperty("rounds", round);
    RecordProperty("killed_in_install", killed_in_install);
    RecordProperty("killed_alive", killed_alive);
    RecordProperty("ended_old", ended_old);
    RecordProperty("ended_new", ended_new);
}

INSTANTIATE_TEST_SUITE_P(InstallFolder, KilledInstall, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "OnADiskOfItsOwn" : "BesideStaging");
                         });

} // namespace
} // namespace veltrane

// The process-wide guard over game work: one piece of work at a time, each followed to its end.

#include "commands/game/install_path_commands.hpp"
#include "commands/game/uninstall.hpp"
#include "commands/game_work/game_work_guard.hpp"
#include "commands/updates/download_update.hpp"
#include "support/cdn_fixture.hpp"
#include "support/test_env.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <future>
#include <thread>

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One pair of work kinds: the one held, the one then asked for, and the refusal text the guard
// must give.
struct GuardCase {
    const char* name;
    GameWork held;
    GameWork asked;
    const char* refusal;
};
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

struct Guard : ::testing::TestWithParam<GuardCase> {};

// The inner scope releases the held lease at its brace. The download begun afterwards can only
// succeed if that release freed the guard.
TEST_P(Guard, RefusesWorkWhileOtherWorkRuns) {
    const auto& c = GetParam();
    {
        auto held = begin_game_work(c.held);
        ASSERT_TRUE(held);
        // The second request comes from the same thread, so the refusal depends on the work being
        // held, not on which thread asks.
        auto asked = begin_game_work(c.asked);
        ASSERT_FALSE(asked);
        EXPECT_EQ(asked.error(), c.refusal);
    }
    // Everything released: a download may start again.
    EXPECT_TRUE(begin_game_work(GameWork::download));
}

// Each pairing has its own message, with one exception: any work asked for under an install-path
// change gets work_during_install_path.
INSTANTIATE_TEST_SUITE_P(
    Cases, Guard,
    ::testing::Values(GuardCase{"second_download", GameWork::download, GameWork::download,
                                download_already_running},
                      GuardCase{"uninstall_under_download", GameWork::download, GameWork::uninstall,
                                uninstall_during_download},
                      GuardCase{"download_under_uninstall", GameWork::uninstall, GameWork::download,
                                download_during_uninstall},
                      GuardCase{"two_uninstalls", GameWork::uninstall, GameWork::uninstall,
                                uninstall_already_running},
                      GuardCase{"path_under_download", GameWork::download, GameWork::install_path,
                                install_path_during_download},
                      GuardCase{"path_under_uninstall", GameWork::uninstall, GameWork::install_path,
                                install_path_during_uninstall},
                      GuardCase{"download_under_path", GameWork::install_path, GameWork::download,
                                work_during_install_path}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameWorkGuard, ARunningDownloadRefusesOtherWorkAndIsFollowedToItsEnd) {
    test::CdnFixture cdn;
    test::TempFolder root; // its name holds "veltrane": the install passes the safety test
    auto install = root.path() / "Game";
    auto m = cdn.publish("stable", "1.0.0",
                         {{"Veltrane.exe", "game v1", false, ""},
                          {"data/big.pak", std::string(std::size_t{256} * 1024, 'b'), false, ""}});
    auto slow = "/stable/1.0.0/" + m.files[1].download_url;
    // About 3 s for the body: the run is still going through the checks below, which take
    // milliseconds.
    cdn.set_fault(slow, test::Fault{.chunk_delay = 200ms});
    UpdateContext context{cdn.cdn_url(), *http::make_client(), install};
    DownloadCounters counters;

    LauncherFolders folders;
    folders.install_dir = install;
    folders.default_install_dir = install;
    folders.launcher_data_dir = root.path() / "data";
    folders.app_data_dir = root.path() / "app";
    test::write_text(*folders.launcher_data_dir / "launcher_settings.json", "{}");
    test::write_text(*folders.app_data_dir / "auth.dat", "token");
    RunningCheck not_running = [] { return false; };
    int exit_code = -1;
    LauncherProgram program{root.path() / "launcher", [&](int code) { exit_code = code; }};

    // The download runs on another thread so this thread can ask for conflicting work while it is
    // in progress.
    auto first = std::async(std::launch::async, [&] {
        return run_download_update(context, "stable", counters, not_running);
    });
    // Polls for up to 10 s until the slow file is first requested, which proves the download is
    // under way before anything is asked of the guard.
    auto give_up = std::chrono::steady_clock::now() + 10s;
    while (cdn.request_count(slow) == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(cdn.request_count(slow), 1u);

    // Reports the kind of work now held and the id of its run.
    auto now = running_game_work();
    ASSERT_TRUE(now);
    EXPECT_EQ(now->work, GameWork::download);
    // The run id is copied into the lambda, so the follower waits on that run even after the guard
    // moves on.
    auto follower =
        std::async(std::launch::async, [run = now->run] { return wait_for_game_work(run); });

    auto requests = cdn.requested_paths().size();
    EXPECT_EQ(run_download_update(context, "stable", counters, not_running).error(),
              download_already_running);
    EXPECT_EQ(cdn.requested_paths().size(), requests); // refused before any request
    // The refused second download left the first run's file count as it was.
    EXPECT_EQ(counters.files_total.load(), 2u);        // and the counters were left alone
    // Both uninstall commands and the install-path change are refused with their under-download
    // messages, and none of them deleted data or requested an exit.
    EXPECT_EQ(uninstall_game_in(folders, not_running).error(), uninstall_during_download);
    EXPECT_EQ(uninstall_everything_in(folders, not_running, program).error(),
              uninstall_during_download);
    EXPECT_EQ(set_install_path(test::absolute_path("/srv/Elsewhere")).error(),
              install_path_during_download);
    EXPECT_EQ(exit_code, -1);
    EXPECT_TRUE(fs::exists(*folders.launcher_data_dir / "launcher_settings.json"));
    EXPECT_TRUE(fs::exists(*folders.app_data_dir / "auth.dat"));

    auto r = first.get();
    ASSERT_TRUE(r) << r.error();
    // One who joined the run midway gets its answer.
    auto followed = follower.get();
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ(followed->work, GameWork::download);
    EXPECT_EQ(followed->result, GameWorkResult("1.0.0"));
    // Once the run has ended, the guard holds nothing.
    EXPECT_FALSE(running_game_work());
    EXPECT_EQ(test::read_text(install / "data/big.pak"), std::string(std::size_t{256} * 1024, 'b'));
    // The run has ended: the uninstall goes ahead.
    EXPECT_TRUE(uninstall_game_in(folders, not_running));
    EXPECT_FALSE(fs::exists(install));
}

TEST(GameWorkGuard, KeepsHowTheLastRunsEnded) {
    std::uint32_t failed_run = 0;
    {
        // This run ends with a failure passed to finish; the next one is released without ever
        // calling finish.
        auto lease = begin_game_work(GameWork::uninstall);
        ASSERT_TRUE(lease);
        // The run id is read while the lease is still held.
        failed_run = running_game_work()->run;
        lease->finish(std::expected<void, std::string>(std::unexpected("Could not remove")));
    }
    {
        auto unfinished = begin_game_work(GameWork::install_path); // released without an answer
        ASSERT_TRUE(unfinished);
    }
    auto ended = wait_for_game_work(failed_run);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->work, GameWork::uninstall);
    EXPECT_EQ(ended->result.error(), "Could not remove");
    // The next run id belongs to the unfinished install-path run, whose result is an error because
    // it never gave an answer.
    EXPECT_FALSE(wait_for_game_work(failed_run + 1)->result);
    // A run that never started is refused at once rather than waited for.
    EXPECT_EQ(wait_for_game_work(failed_run + 100).error(),
              fmt::format("No game work {} is known.", failed_run + 100));
}

} // namespace
} // namespace veltrane

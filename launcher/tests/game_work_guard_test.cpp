// The process-wide guard over game work: one download at a time, no uninstall under it.

#include "commands/game/uninstall.hpp"
#include "commands/running/game_work_guard.hpp"
#include "commands/updates/download_update.hpp"
#include "support/cdn_fixture.hpp"
#include "support/update_sandbox.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct GuardCase {
    const char* name;
    GameWork held;
    GameWork asked;
    const char* refusal; // nullptr: allowed
};
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

struct Guard : ::testing::TestWithParam<GuardCase> {};

TEST_P(Guard, RefusesOnlyWhatWouldShareADownloadsFolders) {
    const auto& c = GetParam();
    {
        auto held = begin_game_work(c.held);
        ASSERT_TRUE(held);
        auto asked = begin_game_work(c.asked);
        if (c.refusal)
            EXPECT_EQ(asked.error(), c.refusal);
        else
            EXPECT_TRUE(asked);
    }
    // Everything released: a download may start again.
    EXPECT_TRUE(begin_game_work(GameWork::download));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Guard,
    ::testing::Values(GuardCase{"second_download", GameWork::download, GameWork::download,
                                download_already_running},
                      GuardCase{"uninstall_under_download", GameWork::download, GameWork::uninstall,
                                uninstall_during_download},
                      GuardCase{"download_under_uninstall", GameWork::uninstall, GameWork::download,
                                download_during_uninstall},
                      GuardCase{"two_uninstalls", GameWork::uninstall, GameWork::uninstall,
                                nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GameWorkGuard, ARunningDownloadRefusesASecondOneAndBothUninstalls) {
    test::CdnFixture cdn;
    test::TempFolder root; // its name holds "veltrane": the install passes the safety test
    auto install = root.path() / "Game";
    auto m = cdn.publish("stable", "1.0.0",
                         {{"Veltrane.exe", "game v1", false, ""},
                          {"data/big.pak", std::string(256 * 1024, 'b'), false, ""}});
    auto slow = "/stable/1.0.0/" + m.files[1].download_url;
    cdn.set_fault(slow, test::Fault{.chunk_delay = 25ms}); // about 0.4 s for the body
    UpdateContext context{cdn.cdn_url(), *http::make_client({5000ms, 2000ms}), install};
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

    auto first = std::async(std::launch::async, [&] {
        return run_download_update(context, "stable", counters, not_running);
    });
    auto give_up = std::chrono::steady_clock::now() + 10s;
    while (cdn.request_count(slow) == 0 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(cdn.request_count(slow), 1u);

    auto requests = cdn.requested_paths().size();
    EXPECT_EQ(run_download_update(context, "stable", counters, not_running).error(),
              download_already_running);
    EXPECT_EQ(cdn.requested_paths().size(), requests); // refused before any request
    EXPECT_EQ(counters.files_total.load(), 2u);        // and the counters were left alone
    EXPECT_EQ(uninstall_game_in(folders, not_running).error(), uninstall_during_download);
    EXPECT_EQ(uninstall_everything_in(folders, not_running, program).error(),
              uninstall_during_download);
    EXPECT_EQ(exit_code, -1);
    EXPECT_TRUE(fs::exists(*folders.launcher_data_dir / "launcher_settings.json"));
    EXPECT_TRUE(fs::exists(*folders.app_data_dir / "auth.dat"));

    auto r = first.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::read_text(install / "data/big.pak"), std::string(256 * 1024, 'b'));
    // The run has ended: the uninstall goes ahead.
    EXPECT_TRUE(uninstall_game_in(folders, not_running));
    EXPECT_FALSE(fs::exists(install));
}

} // namespace
} // namespace veltrane

// A flood of slow network calls through the dispatcher, against a CDN that accepts connections
// and never answers: the calls queue up on the runtime's bounded slow lane, with a bounded number
// of threads, while the page's status poll keeps answering on the quick lane. Every call of the
// flood is answered once the CDN goes away.

#include "config/launcher_config.hpp"
#include "main/command_table.hpp"
#include "runtime/tasks.hpp"
#include "support/scripted_http_server.hpp"
#include "support/temp_home.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <tlhelp32.h>
#include <windows.h>
#else
#include <filesystem>
#include <fstream>
#include <string>
#endif

namespace veltrane {
namespace {

using namespace std::chrono_literals;

// The threads of this process.
std::size_t thread_count() {
#ifdef _WIN32
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::size_t n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        n += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return n;
#else
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:"))
            return std::stoul(line.substr(8));
    return 0;
#endif
}

// The open descriptors (Windows: handles) of this process.
std::size_t descriptor_count() {
#ifdef _WIN32
    DWORD n = 0;
    GetProcessHandleCount(GetCurrentProcess(), &n);
    return n;
#else
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
#endif
}

TEST(CommandFlood, TheStatusPollKeepsAnsweringBesideThousandsOfSlowCalls) {
    test::TempHome home;
    test::ScriptedReply never;
    never.delay = 10min; // holds each request it takes until it stops
    auto cdn = std::make_unique<test::ScriptedHttpServer>(
        [never](const test::ReceivedRequest&) { return never; });
    test::set_env("KESS_CDN_URL", cdn->base_url());
    if (launcher_config().cdn_url != cdn->base_url())
        GTEST_SKIP() << "the configuration of this process was built before";
    ASSERT_TRUE(runtime::start());
    const auto threads_before = thread_count();
    const auto descriptors_before = descriptor_count();

#ifdef _WIN32
    constexpr int flood = 400; // under wine a refused connection takes a worker about 0.2 s
#else
    constexpr int flood = 2000;
#endif
    auto answered = std::make_shared<std::atomic<int>>(0);
    auto all_answered = std::make_shared<std::promise<void>>();
    for (int i = 0; i < flood; ++i)
        ASSERT_TRUE(dispatch_command(PageCall{"check_for_updates", json::make_object(),
                                              [answered, all_answered](const CommandResult&) {
                                                  if (++*answered == flood)
                                                      all_answered->set_value();
                                              },
                                              nullptr}));

    // The page's poll, far faster than its 3 s: each answer comes while the flood waits. The
    // limit guards against a hang; a status answers in milliseconds.
    std::size_t most_threads = 0, most_descriptors = 0;
    for (int poll = 0; poll < 40; ++poll) {
        auto reply = std::make_shared<std::promise<CommandResult>>();
        auto future = reply->get_future();
        ASSERT_TRUE(
            dispatch_command(PageCall{"get_game_status", json::make_object(),
                                      [reply](CommandResult r) { reply->set_value(r); }, nullptr}));
        ASSERT_EQ(future.wait_for(20s), std::future_status::ready) << "poll " << poll;
        auto status = future.get();
        ASSERT_TRUE(status) << status.error();
        EXPECT_TRUE(status->starts_with(R"({"installed":false,)")) << *status;
        most_threads = std::max(most_threads, thread_count());
        most_descriptors = std::max(most_descriptors, descriptor_count());
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(answered->load(), flood); // the CDN still holds the flood
    // Each pool at its bound, and some room for the test's own threads (the CDN's, the system's).
    constexpr std::size_t bound =
        runtime::quick_workers + runtime::slow_workers + runtime::blocking_workers;
    EXPECT_LE(most_threads, threads_before + bound + 16);
    // A slow call holds a socket or two; the queued ones hold none.
    EXPECT_LE(most_descriptors, descriptors_before + 4 * runtime::slow_workers + 32);
    RecordProperty("threads_before", static_cast<int>(threads_before));
    RecordProperty("most_threads", static_cast<int>(most_threads));
    RecordProperty("most_descriptors", static_cast<int>(most_descriptors));

    // Without the CDN every call of the flood fails at once; each is answered.
    cdn.reset();
    EXPECT_EQ(all_answered->get_future().wait_for(100s), std::future_status::ready);
    EXPECT_EQ(answered->load(), flood);
}

} // namespace
} // namespace veltrane

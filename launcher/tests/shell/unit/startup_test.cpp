// The start-up code that runs without a window: the context thread and the two hooks.
#include "main/shell_hooks.hpp"

#include "commands/settings/launcher_settings.hpp"
#include "platform/files.hpp"
#include "platform/own_thread.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <future>
#include <pthread.h>
#include <thread>

namespace veltrane {
namespace {

// The body writes into locals captured by reference, and they are checked afterwards, so
// run_on_own_thread returns only once the body has finished. The 16-byte name buffer is the Linux
// thread-name limit of 15 characters plus NUL.
TEST(ContextThread, RunsTheBodyOnANamedThreadWithTheRequestedStack) {
    std::size_t stack = 0;
    char name[16] = {};
    bool other_thread = false;
    const auto caller = pthread_self();
    auto r = platform::run_on_own_thread(std::size_t{8} * 1024 * 1024, "create-context", [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
        other_thread = !pthread_equal(caller, pthread_self());
    });
    ASSERT_TRUE(r);
    EXPECT_EQ(stack, 8u * 1024 * 1024);
    EXPECT_STREQ(name, "create-context");
    EXPECT_TRUE(other_thread);
}

TEST(ContextThread, AThreadThatCannotStartReportsTheSystemsReason) {
    bool ran = false;
    // A stack of 1 << 62 bytes cannot be allocated, so the thread never starts: the result carries
    // a non-empty error text and the body does not run.
    auto r =
        platform::run_on_own_thread(std::size_t(1) << 62, "create-context", [&] { ran = true; });
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
    EXPECT_FALSE(ran);
}

// gtest builds a new fixture for each test, so each test gets its own TempHome and writes its own
// settings file.
class CloseHook : public ::testing::Test {
  protected:
    test::TempHome home;
    void write_settings(const std::string& text) {
        ASSERT_TRUE(platform::create_directories(settings_path().parent_path()));
        ASSERT_TRUE(platform::write_file(settings_path(), text));
    }
    // Sends one window event to the window labelled main and returns whatever the hook printed to
    // standard error meanwhile.
    std::string
    close_output(shell::WindowEventKind kind = shell::WindowEventKind::close_requested) {
        ::testing::internal::CaptureStderr();
        handle_window_event("main", shell::WindowEvent{kind});
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(CloseHook, MinimizeToTraySaysThereIsNoTray) {
    write_settings(R"({"minimize_to_tray": true})");
    EXPECT_EQ(close_output(),
              "[launcher] minimize_to_tray enabled but no tray exists, closing normally\n");
    EXPECT_EQ(close_output(), // read afresh, once per request
              "[launcher] minimize_to_tray enabled but no tray exists, closing normally\n");
}

// A missing file, unparseable JSON and an explicit false all leave the hook silent.
TEST_F(CloseHook, DefaultsAndBrokenFilesSayNothing) {
    EXPECT_EQ(close_output(), ""); // no settings file
    write_settings("{not json");
    EXPECT_EQ(close_output(), "");
    write_settings(R"({"minimize_to_tray": false})");
    EXPECT_EQ(close_output(), "");
}

TEST_F(CloseHook, OtherEventsAreIgnored) {
    write_settings(R"({"minimize_to_tray": true})");
    // Only close_requested reads the setting; every other kind prints nothing, even with
    // minimize_to_tray on.
    for (auto kind : {shell::WindowEventKind::resized, shell::WindowEventKind::moved,
                      shell::WindowEventKind::focus_changed, shell::WindowEventKind::destroyed})
        EXPECT_EQ(close_output(kind), "");
}

TEST(SetupHook, SucceedsAndStartsTheCheckWithTheHandle) {
    auto app = std::make_shared<AppHandle>();
    std::promise<std::pair<const AppHandle*, std::thread::id>> started;
    auto seen = started.get_future();
    // The callback records the handle it received and the thread it ran on. The future is waited
    // for with a 10-second limit, so a callback that never runs fails the test instead of hanging
    // it.
    EXPECT_TRUE(setup_app_with(app, [&](const std::shared_ptr<const AppHandle>& handed) {
        started.set_value({handed.get(), std::this_thread::get_id()});
    }));
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto [handle, thread] = seen.get();
    EXPECT_EQ(handle, app.get());
    EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace
} // namespace veltrane

// The launcher executable itself: exit code 101 on start-up failures, and restart_app.
#include "child_process.hpp"
#include "platform/files.hpp"
#include "shell_harness.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace veltrane::test {
namespace {

// HOME and the XDG config and data folders all point into the given folder, so the launcher's
// files land there; the data folder is .config/com.veltrane.launcher beneath it. An entry set to
// nullopt, as at 154, unsets that variable.
EnvChanges home_env(const std::filesystem::path& home) {
    return {{"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()}};
}

// Each call wipes the folder and creates it again, so a test starts from an empty home and never
// sees files from an earlier run.
std::filesystem::path fresh_home(const std::string& name) {
    auto home = test_home() / name;
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

// With both DISPLAY and WAYLAND_DISPLAY removed, the launcher cannot open a display. It must end
// with code 101 and print the error line to stderr.
TEST(ShellProcess, NoDisplayEndsWith101) {
    auto env = home_env(fresh_home("no-display"));
    env["DISPLAY"] = std::nullopt;
    env["WAYLAND_DISPLAY"] = std::nullopt;
    auto child = start_process({FIXTURE_LAUNCHER}, env, true);
    auto done = wait_for(child, 30s);
    EXPECT_EQ(done.exit_code, 101) << done.stderr_text;
    EXPECT_NE(done.stderr_text.find(
                  "[launcher] error while running the launcher: cannot open the display"),
              std::string::npos)
        << done.stderr_text;
}

// BROKEN_LAUNCHER has a page without /index.html. Its stderr is compared exactly, so the cause and
// the context failure must be its only output.
TEST(ShellProcess, FailedContextBuildEndsWith101AfterOneLine) {
    auto child = start_process({BROKEN_LAUNCHER}, home_env(fresh_home("broken")), true);
    auto done = wait_for(child, 30s);
    EXPECT_EQ(done.exit_code, 101);
    EXPECT_EQ(done.stderr_text, "[launcher] the embedded page has no /index.html\n"
                                "[launcher] the application context failed during its creation\n");
}

// Flow: the store file asks the fixture page to restart; the first instance calls restart_app and
// exits with 0. The new instance is then found by a token in its arguments.
TEST(ShellProcess, RestartAppStartsANewInstanceWithTheSameArguments) {
    auto home = fresh_home("restart");
    auto data = home / ".config/com.veltrane.launcher";
    ASSERT_TRUE(platform::create_directories(data));
    // The fixture page calls restart_app once when its store asks for it.
    ASSERT_TRUE(platform::write_file(data / "fixture.dat", R"({"restart_requested": true})"));
    // The random token makes the argument unique to this run, so processes_with_argument cannot
    // match an instance left over from another run.
    std::string token = "--test-instance=" + std::to_string(std::random_device{}());

    auto first = start_process({FIXTURE_LAUNCHER, token, "second arg"}, home_env(home), false);
    auto done = wait_for(first, 60s);
    EXPECT_EQ(done.exit_code, 0);

    // The new instance is an orphan that this process reaps; its page counts the second start.
    auto starts = [&] {
        auto text = platform::read_file(data / "fixture.dat");
        auto j = Json::parse(text.value_or("{}"), nullptr, false);
        return j.is_object() && j.contains("starts") ? j["starts"].get<int>() : 0;
    };
    std::vector<pid_t> found;
    bool second_start = false;
    // Up to 300 polls of 100 ms each, about 30 s, until the page has counted its second start.
    for (int i = 0; i < 300 && !second_start; ++i) {
        found = processes_with_argument(token);
        second_start = starts() == 2;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(second_start) << "starts: " << starts();
    // Exactly one process carries the token. It is not the first instance, which has already
    // exited.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0], first.pid);
    // The new instance's argv must match the first one's. canonical resolves links and relative
    // parts before the executables are compared, and "second arg" must arrive as a single argument
    // with its space kept.
    auto args = command_line(found[0]);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(std::filesystem::canonical(args[0]), std::filesystem::canonical(FIXTURE_LAUNCHER));
    EXPECT_EQ(args[1], token);
    EXPECT_EQ(args[2], "second arg");
    // The page removed the restart request, so a later start does not restart again.
    EXPECT_FALSE(
        Json::parse(*platform::read_file(data / "fixture.dat")).contains("restart_requested"));
    // The restarted instance is not a child of this test, so it is stopped explicitly.
    stop_process(found[0]);
}

// What the page keeps in local storage is on disk when the launcher ends right after writing it:
// by closing its window, and by restarting.
TEST(ShellProcess, LocalStorageWrittenJustBeforeTheEndIsKept) {
    // Each way of ending the launcher gets its own fresh home and its own random value.
    for (std::string then : {"close", "restart"}) {
        SCOPED_TRACE(then);
        auto home = fresh_home("local-storage-" + then);
        auto data = home / ".config/com.veltrane.launcher";
        ASSERT_TRUE(platform::create_directories(data));
        const std::string value = "kept-" + std::to_string(std::random_device{}());
        // The store hands the fixture page the value to keep, the way to end and the quit flag. A
        // later instance writes what it read back from local storage under "seen".
        Json store{{"probe", {{"value", value}, {"then", then}}}, {"quit", true}};
        ASSERT_TRUE(platform::write_file(data / "fixture.dat", store.dump()));
        auto seen = [&] {
            auto j = Json::parse(platform::read_file(data / "fixture.dat").value_or("{}"), nullptr,
                                 false);
            return j.is_object() && j.contains("seen") ? j["seen"] : Json();
        };
        std::string token = "--test-instance=" + std::to_string(std::random_device{}());

        auto first = start_process({FIXTURE_LAUNCHER, token}, home_env(home), false);
        EXPECT_EQ(wait_for(first, 60s).exit_code, 0);
        // For "close" the test starts the reading instance itself; for "restart" the reader is the
        // instance that restart_app started.
        if (then == "close") {
            auto second = start_process({FIXTURE_LAUNCHER, token}, home_env(home), false);
            EXPECT_EQ(wait_for(second, 60s).exit_code, 0);
        } else {
            // The new instance is an orphan that this process reaps; it closes itself.
            std::vector<pid_t> found;
            // Up to 300 polls of 20 ms each wait for the restarted instance to appear.
            for (int i = 0; i < 300 && found.empty(); ++i) {
                found = processes_with_argument(token);
                std::this_thread::sleep_for(20ms);
            }
            ASSERT_EQ(found.size(), 1u);
            // The found pid is wrapped in a ChildProcess so that wait_for can be used on a process
            // this test did not start.
            ChildProcess second{found[0], -1};
            EXPECT_EQ(wait_for(second, 60s).exit_code, 0);
        }
        // The value matches only if the local-storage write made just before the first instance
        // ended reached the disk.
        EXPECT_EQ(seen(), value);
    }
}

} // namespace
} // namespace veltrane::test

namespace veltrane::test {
namespace {

// A desktop without a secret service: a session bus of its own on which nothing provides one.
// The token store's calls fail with a text instead of waiting.
TEST(ShellProcess, TokenStoreFailsWithoutASecretService) {
    // The token_probe flag makes the fixture page call the token store and write the answer back
    // under token_probe_result.
    auto home = fresh_home("no-secrets");
    auto data = home / ".config/com.veltrane.launcher";
    ASSERT_TRUE(platform::create_directories(data));
    ASSERT_TRUE(platform::write_file(data / "fixture.dat", R"({"token_probe": true})"));

    const auto socket_path = home / "bus";
    // The configuration describes a private session bus that listens on a socket inside home and
    // allows any send, eavesdrop and name ownership. Nothing is started on it, so no secret
    // service ever appears.
    ASSERT_TRUE(platform::write_file(
        home / "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=" +
            socket_path.string() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n"));
    // --nofork keeps dbus-daemon in the foreground, so the started pid is the bus itself and
    // stop_process can end it.
    auto bus = start_process(
        {"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + (home / "bus.conf").string()}, {},
        false);
    // This waits up to 100 × 50 ms = 5 s for the socket to appear, so the launcher finds a bus
    // with no secret service rather than no bus at all.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket_path); ++i)
        std::this_thread::sleep_for(50ms);

    auto env = home_env(home);
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket_path.string();
    auto launcher = start_process({FIXTURE_LAUNCHER}, env, false);

    Json result;
    // Up to 300 polls of 100 ms each, about 30 s. An answer from the page stops the loop early.
    for (int i = 0; i < 300 && result.is_null(); ++i) {
        auto j =
            Json::parse(platform::read_file(data / "fixture.dat").value_or("{}"), nullptr, false);
        if (j.is_object() && j.contains("token_probe_result"))
            result = j["token_probe_result"];
        std::this_thread::sleep_for(100ms);
    }
    // Both processes are stopped before the assertions, because a failing ASSERT returns at once
    // and would leave them running.
    stop_process(launcher.pid);
    stop_process(bus.pid);
    ASSERT_TRUE(result.is_object()) << "the page never got an answer";
    ASSERT_TRUE(result.contains("error")) << result.dump();
    EXPECT_TRUE(result["error"].get<std::string>().starts_with("the token store is unavailable: "))
        << result.dump();
}

} // namespace
} // namespace veltrane::test

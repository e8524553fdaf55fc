// The real launcher driven by WebKitWebDriver through its --automation start flag.
#include "child_process.hpp"
#include "shell_harness.hpp"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <fstream>
#include <thread>

namespace veltrane::test {
namespace {

// Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back. The
// socket is then closed so WebKitWebDriver can bind that port.
int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    (void)bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Owns one WebKitWebDriver process on its own loopback port, with HOME and the XDG config and data
// folders pointed into the given home, plus an HTTP client for the WebDriver protocol.
class Driver {
  public:
    explicit Driver(const std::filesystem::path& home)
        : port_(free_loopback_port()), http_("127.0.0.1", port_) {
        process_ = start_process(
            {"/usr/bin/WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port_)},
            {{"HOME", home.string()},
             {"XDG_CONFIG_HOME", (home / ".config").string()},
             {"XDG_DATA_HOME", (home / ".local/share").string()}},
            false);
        // Session creation and async scripts can take a long time, hence the 60-second read limit.
        http_.set_read_timeout(60, 0);
        // Polls /status up to 100 times, 50 ms apart, about 5 seconds in all, before the
        // constructor returns, whether the driver answered or not.
        for (int i = 0; i < 100 && !http_.Get("/status"); ++i)
            std::this_thread::sleep_for(50ms);
    }
    ~Driver() { stop_process(process_.pid); }
    pid_t pid() const { return process_.pid; }

    // Any method other than GET or DELETE is sent as POST with the body as JSON. A transport
    // failure becomes an object under 'transport error', and the reply is parsed without throwing,
    // so callers always get a Json to inspect.
    Json call(const std::string& method, const std::string& path, const Json& body = nullptr) {
        httplib::Result r = method == "GET" ? http_.Get(path)
                            : method == "DELETE"
                                ? http_.Delete(path)
                                : http_.Post(path, body.dump(), "application/json");
        if (!r)
            return Json{{"transport error", httplib::to_string(r.error())}};
        return Json::parse(r->body, nullptr, false);
    }

  private:
    // port_ is declared before http_, so the port is already chosen when http_ is built from it.
    int port_;
    httplib::Client http_;
    ChildProcess process_;
};

// WebKitGTK capabilities that make the driver start the given binary with --automation.
Json capabilities(const char* binary) {
    return {{"capabilities",
             {{"alwaysMatch",
               {{"webkitgtk:browserOptions",
                 {{"binary", binary}, {"args", Json::array({"--automation"})}}}}}}}};
}
const Json launcher_capabilities = capabilities(FIXTURE_LAUNCHER);

// Removes what an earlier run left, so each test starts from an empty home.
std::filesystem::path fresh_home(const std::string& name) {
    auto home = test_home() / name;
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

// Runs a script in the page of a new session and ends the session (the launcher closes).
Json in_new_session(const std::filesystem::path& home, const std::string& async_script,
                    const Json& caps = launcher_capabilities) {
    // Each call starts its own driver and so its own launcher, and deleting the session closes
    // that launcher before the driver is stopped. A failed session start is returned under 'no
    // session'.
    Driver driver(home);
    auto session = driver.call("POST", "/session", caps);
    if (!session.contains("value") || !session["value"].contains("sessionId"))
        return Json{{"no session", session}};
    const std::string base = "/session/" + session["value"]["sessionId"].get<std::string>();
    auto result = driver.call("POST", base + "/execute/async",
                              {{"script", async_script}, {"args", Json::array()}});
    driver.call("DELETE", base);
    return result["value"];
}

TEST(ShellAutomation, WebDriverDrivesTheLaunchersWindow) {
    Driver driver(fresh_home("automation"));
    auto session = driver.call("POST", "/session", launcher_capabilities);
    ASSERT_TRUE(session.contains("value") && session["value"].contains("sessionId"))
        << session.dump();
    const std::string base = "/session/" + session["value"]["sessionId"].get<std::string>();

    auto url = driver.call("GET", base + "/url");
    EXPECT_EQ(url["value"], "kess://localhost/") << url.dump();

    auto version =
        driver.call("POST", base + "/execute/async",
                    {{"script", "const done = arguments[arguments.length - 1];"
                                "window.__launcherBridge.invoke('plugin:app|version', {})"
                                ".then(done, (e) => done('failed: ' + e));"},
                     {"args", Json::array()}});
    EXPECT_EQ(version["value"], "1.2.3") << version.dump();

    auto rect = driver.call("GET", base + "/window/rect");
    EXPECT_EQ(rect["value"]["width"], 1280) << rect.dump();
    EXPECT_EQ(rect["value"]["height"], 800) << rect.dump();

    driver.call("DELETE", base);
}

TEST(ShellAutomation, LocalStorageLastsAcrossStartsInTheApplicationDataFolder) {
    auto home = fresh_home("web-data");
    // Two separate sessions on one home are two launcher starts, so the second can read the value
    // only if the first wrote it to disk under the config folder.
    auto stored = in_new_session(home, "const done = arguments[arguments.length - 1];"
                                       "localStorage.setItem('kess_music_muted', 'true');"
                                       "done(localStorage.getItem('kess_music_muted'));");
    ASSERT_EQ(stored, "true") << stored.dump();
    auto read = in_new_session(home, "const done = arguments[arguments.length - 1];"
                                     "done(localStorage.getItem('kess_music_muted'));");
    EXPECT_EQ(read, "true") << read.dump();
    EXPECT_TRUE(std::filesystem::exists(home / ".config/com.veltrane.launcher/webview/data"));
}

// The browser processes the driver started.
std::vector<pid_t> launchers_of(pid_t driver) {
    std::vector<pid_t> out;
    for (pid_t pid : processes_with_argument("--automation")) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name in /proc/<pid>/stat sits in parentheses and may contain spaces, so the
        // last ')' is searched for. A space, the one-letter state and another space follow it, so
        // close + 4 is the start of the parent pid field.
        auto close = line.rfind(')');
        if (close != std::string::npos && std::atoi(line.c_str() + close + 4) == driver)
            out.push_back(pid);
    }
    return out;
}

// A driver that goes without ending its session (killed, or stopped by its client) leaves no
// launcher behind.
TEST(ShellAutomation, TheLauncherEndsWhenItsDriverGoesWithoutEndingTheSession) {
    Driver driver(fresh_home("driver-gone"));
    auto session = driver.call("POST", "/session", launcher_capabilities);
    ASSERT_TRUE(session.contains("value") && session["value"].contains("sessionId"))
        << session.dump();
    // Exactly one launcher must have been started by this driver before the driver is killed
    // without ending the session.
    auto launchers = launchers_of(driver.pid());
    ASSERT_EQ(launchers.size(), 1u);
    kill(driver.pid(), SIGKILL);
    // The launcher is then this process's child (the reaper of orphans).
    ChildProcess launcher{launchers[0], -1};
    // The launcher must notice that its driver is gone and exit on its own with status 0 within 20
    // seconds.
    EXPECT_EQ(wait_for(launcher, 20s).exit_code, 0);
}

// The launcher's own page under its own policy: its scripts run and it talks to the shell.
TEST(ShellAutomation, TheLaunchersPageRendersUnderItsPolicy) {
    // The script polls the page every 100 ms until the version text appears or 25 seconds pass. It
    // then reports how many children root has, whether the version showed, and the title.
    auto page =
        in_new_session(fresh_home("real-page"),
                       "const done = arguments[arguments.length - 1];"
                       "const started = Date.now();"
                       "(function poll() {"
                       "  const text = document.body ? document.body.innerText : '';"
                       // Bounded below the script limit of the session (30 s).
                       "  if (text.includes('1.2.3') || Date.now() - started > 25000)"
                       "    done({ rendered: document.getElementById('root').children.length,"
                       "           version: text.includes('1.2.3'), title: document.title });"
                       "  else setTimeout(poll, 100);"
                       "})();",
                       capabilities(LAUNCHER));
    EXPECT_GT(page["rendered"], 0) << page.dump();
    EXPECT_EQ(page["version"], true) << page.dump();
    EXPECT_EQ(page["title"], "Veltrane") << page.dump();
}

} // namespace
} // namespace veltrane::test

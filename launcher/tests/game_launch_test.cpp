// launch_game against a fixture CDN on 127.0.0.1 and the stand-in game as a real process.

#include "commands/game/hub_address.hpp"
#include "commands/game/launch_game.hpp"
#include "commands/game_work/game_running.hpp"
#include "support/fixture_server.hpp"
#include "support/standin_game.hpp"
#include "support/temp_home.hpp"
#include "support/test_env.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <ostream>

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every variable launch_game may set. SetUp clears them all, so a value left in the test process's
// environment cannot reach the game through inheritance and pass for one the launcher set.
constexpr const char* game_variables[] = {
    "KESS_AUTH_TOKEN", "KESS_REFRESH_TOKEN", "KESS_NAKAMA_HOST",      "KESS_NAKAMA_PORT",
    "KESS_NAKAMA_KEY", "KESS_HUB_ADDRESS",   "KESS_TOLVANE_ENDPOINT", "KESS_TOLVANE_KEY"};

// The launcher's own limit for the hub address (a stalled answer ends by it).
http::Timeouts hub_timeouts() {
    // Only the total limit is set, taken from hub_fetch_timeout_secs, so the Stalled case ends by
    // the launcher's own limit.
    http::Timeouts t;
    t.total = std::chrono::seconds(hub_fetch_timeout_secs);
    return t;
}

// A CDN whose hub.json answers as the test says; a stalled answer is held until the test ends.
class FixtureCdn {
  public:
    FixtureCdn() {
        // This route answers with the status, body and optional Location header set by answer().
        // The second route is the redirect target and always serves moved-hub:1.
        server_.server().Get("/cdn/playtest/hub.json",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 // A stalled handler polls released_ every 20 ms, at most 3000
                                 // times (about 60 s), so the server thread cannot wait forever.
                                 // The destructor sets released_ to cut that wait short.
                                 if (stall_) {
                                     for (int i = 0; i < 3000 && !released_; ++i)
                                         std::this_thread::sleep_for(20ms);
                                 }
                                 res.status = status_;
                                 if (!location_.empty())
                                     res.set_header("Location", location_);
                                 res.set_content(body_, "application/json");
                             });
        server_.server().Get(
            "/moved/hub.json", [](const httplib::Request&, httplib::Response& res) {
                res.set_content(R"({"hub_address":"moved-hub:1"})", "application/json");
            });
        server_.start();
    }
    // released_ is atomic because the test thread writes it while a handler thread may be polling
    // it. The other fields are set before any request is made.
    ~FixtureCdn() { released_ = true; }

    // Must be called before the request it shapes. location is a full URL, or empty for no
    // Location header.
    void answer(int status, std::string body, std::string location = {}) {
        status_ = status;
        body_ = std::move(body);
        location_ = std::move(location);
    }
    void stall() { stall_ = true; }
    // cdn_url is the base that "/playtest/hub.json" is appended to. base_url is used to build
    // absolute redirect targets.
    std::string cdn_url() const { return server_.base_url() + "/cdn"; }
    std::string base_url() const { return server_.base_url(); }
    std::vector<test::RecordedRequest> requests() const { return server_.requests(); }

  private:
    test::FixtureServer server_;
    int status_ = 200;
    std::string body_ = R"({"hub_address":"cdn-hub:7777"})";
    std::string location_;
    bool stall_ = false;
    std::atomic<bool> released_ = false;
};

// name labels the generated test. configured is the config's hub address, and expected is what
// resolve_hub_address must return.
struct HubCase {
    const char* name;
    int status;
    const char* body;
    const char* location; // redirect target path
    bool stall;
    const char* configured;
    const char* expected;
};

void PrintTo(const HubCase& c, std::ostream* os) {
    *os << c.name;
}

class HubAddress : public ::testing::TestWithParam<HubCase> {};

TEST_P(HubAddress, ComesFromTheCdnOrFallsBackToTheConfiguredOne) {
    const auto& c = GetParam();
    FixtureCdn cdn;
    // The redirect path is made absolute on the same fixture server.
    std::string location = c.location ? cdn.base_url() + c.location : "";
    cdn.answer(c.status, c.body, location);
    if (c.stall)
        cdn.stall();
    LauncherConfig config;
    config.cdn_url = cdn.cdn_url();
    config.hub_address = c.configured;
    // The CDN's trimmed, non-blank string wins, also after a redirect and in the list form. A
    // non-200 status, a missing or non-string field, non-JSON text or a stall all fall back to the
    // configured value, trimmed.
    EXPECT_EQ(resolve_hub_address(config, hub_timeouts()), c.expected);
    // The fixture records a request after its answer has gone out: wait for the record.
    if (!c.stall) {
        // In the stalled case the handler is still waiting, so no request is recorded yet and
        // waiting for one would fail.
        EXPECT_TRUE(test::wait_until([&] { return !cdn.requests().empty(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HubAddress,
    ::testing::Values(
        HubCase{"Served", 200, R"({"hub_address":"cdn-hub:7777"})", nullptr, false, "cfg",
                "cdn-hub:7777"},
        HubCase{"ServedTrimmed", 200, "{\"hub_address\":\" \\u00a0cdn-hub:1\\n\"}", nullptr, false,
                "cfg", "cdn-hub:1"},
        HubCase{"ListForm", 200, R"(["list-hub"])", nullptr, false, "cfg", "list-hub"},
        HubCase{"Redirected", 302, "", "/moved/hub.json", false, "cfg", "moved-hub:1"},
        HubCase{"NotFound", 404, R"({"hub_address":"ignored"})", nullptr, false, " cfg-hub ",
                "cfg-hub"},
        HubCase{"ServerError", 503, "", nullptr, false, "cfg", "cfg"},
        HubCase{"NoAddress", 200, R"({"hub":"x"})", nullptr, false, "cfg", "cfg"},
        HubCase{"OnlyWhiteSpace", 200, R"({"hub_address":" \t "})", nullptr, false, "cfg", "cfg"},
        HubCase{"NotJson", 200, "hub=1", nullptr, false, "cfg", "cfg"},
        HubCase{"WrongType", 200, R"({"hub_address":5})", nullptr, false, "cfg", "cfg"},
        HubCase{"Stalled", 200, R"({"hub_address":"late"})", nullptr, true, "cfg", "cfg"},
        HubCase{"NothingAnywhere", 404, "", nullptr, false, " \t", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Trailing slashes on the base are dropped before "/playtest/hub.json" is appended, so one slash
// or two give the same URL.
TEST(HubUrl, HasOneSlashBeforePlaytestWhateverTheBaseEndsWith) {
    EXPECT_EQ(hub_url("https://cdn.example/kess-builds"),
              "https://cdn.example/kess-builds/playtest/hub.json");
    EXPECT_EQ(hub_url("https://cdn.example/kess-builds//"),
              "https://cdn.example/kess-builds/playtest/hub.json");
}

// The test relies on port 1 on the loopback address refusing the connection; that failure falls
// back to the configured address.
TEST(HubFetch, UnreachableCdnFallsBack) {
    LauncherConfig config;
    config.cdn_url = "http://127.0.0.1:1/cdn";
    config.hub_address = "cfg";
    EXPECT_EQ(resolve_hub_address(config, hub_timeouts()), "cfg");
}

// endpoint and key are the configured values. given says whether both outside-service variables
// must appear.
struct EnvCase {
    const char* endpoint;
    const char* key;
    bool given;
};

void PrintTo(const EnvCase& c, std::ostream* os) {
    *os << c.endpoint << " / " << c.key;
}

class OutsideServiceValues : public ::testing::TestWithParam<EnvCase> {};

TEST_P(OutsideServiceValues, AreGivenTrimmedOnlyWhenBothArePresent) {
    auto [endpoint, key, given] = GetParam();
    LauncherConfig config;
    config.nakama_url = "h:1";
    config.tolvane_endpoint = endpoint;
    config.tolvane_key = key;
    // The five token and server variables always come first, in this order. The endpoint and key
    // follow only as a pair, at positions 5 and 6, trimmed. The empty hub address passed here adds
    // no KESS_HUB_ADDRESS.
    auto env = game_environment("a", "r", config, "");
    std::vector<std::string> names;
    names.reserve(env.size());
    for (const auto& v : env)
        names.push_back(v.name);
    std::vector<std::string> expected{"KESS_AUTH_TOKEN", "KESS_REFRESH_TOKEN", "KESS_NAKAMA_HOST",
                                      "KESS_NAKAMA_PORT", "KESS_NAKAMA_KEY"};
    if (given) {
        expected.push_back("KESS_TOLVANE_ENDPOINT");
        expected.push_back("KESS_TOLVANE_KEY");
        EXPECT_EQ(env[5].value, "https://t.example");
        EXPECT_EQ(env[6].value, "secret");
    }
    EXPECT_EQ(names, expected);
}

// The second case shows that trimming covers a tab and the full-width space. A key made only of
// white space counts as missing, and a missing endpoint or key drops both variables.
INSTANTIATE_TEST_SUITE_P(Cases, OutsideServiceValues,
                         ::testing::Values(EnvCase{"https://t.example", "secret", true},
                                           EnvCase{" https://t.example\t", "\u3000secret ", true},
                                           EnvCase{"https://t.example", "", false},
                                           EnvCase{"", "secret", false},
                                           EnvCase{"https://t.example", " \u00a0", false},
                                           EnvCase{"", "", false}));

class LaunchGame : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : game_variables)
            test::unset_env(name);
        // The port text "+07443" becomes 7443. The server key keeps its spaces because it is
        // passed untrimmed. The doubled trailing slash on the CDN URL is absorbed by hub_url.
        config.nakama_url = "https://game.example:+07443";
        config.nakama_key = " server key ";
        config.cdn_url = cdn.cdn_url() + "//";
        config.hub_address = "configured-hub";
        config.tolvane_endpoint = " https://t.example ";
        config.tolvane_key = "\u00a0tv-key\t";
    }

    test::TempHome home;
    FixtureCdn cdn;
    // The watch covers the same folder where place_standin puts the program, so its records come
    // from the launched game.
    fs::path install = home.root() / "Veltrane" / "Game";
    test::StandinWatch watch{install};
    LauncherConfig config;
};

TEST_F(LaunchGame, StartsTheGameWithExactlyItsVariablesAndTheRunningTestSeesIt) {
    test::place_standin(install);
    cdn.answer(200, R"({"hub_address":"  cdn-hub:7777 "})");
    test::set_env("STANDIN_INHERITED", "kept");
    // The empty refresh token still sets its variable, to the empty string. Blank optional values,
    // by contrast, leave their variables out.
    auto r = launch_game_in(install, config, hub_timeouts(), "access token", "");
    ASSERT_TRUE(r) << r.error();

    auto records = watch.wait_for(1);
    ASSERT_EQ(records.size(), 1u);
    auto& env = records[0].env;
    EXPECT_EQ(env["KESS_AUTH_TOKEN"], "access token");
    ASSERT_TRUE(env.contains("KESS_REFRESH_TOKEN"));
    EXPECT_EQ(env["KESS_REFRESH_TOKEN"], "");
    EXPECT_EQ(env["KESS_NAKAMA_HOST"], "game.example");
    EXPECT_EQ(env["KESS_NAKAMA_PORT"], "7443");
    EXPECT_EQ(env["KESS_NAKAMA_KEY"], " server key ");
    EXPECT_EQ(env["KESS_HUB_ADDRESS"], "cdn-hub:7777");
    EXPECT_EQ(env["KESS_TOLVANE_ENDPOINT"], "https://t.example");
    EXPECT_EQ(env["KESS_TOLVANE_KEY"], "tv-key");
    EXPECT_EQ(env["STANDIN_INHERITED"], "kept"); // the launcher's environment is inherited
    test::unset_env("STANDIN_INHERITED");
    // The game gets no arguments besides its own name, and it starts in the launcher's current
    // directory, not in the install folder.
    EXPECT_EQ(records[0].argc, 1);
    EXPECT_EQ(records[0].cwd, fs::current_path().string());

    // The hub address is fetched once per launch, on a path with single slashes.
    ASSERT_TRUE(test::wait_until([&] { return !cdn.requests().empty(); }));
    auto requests = cdn.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/cdn/playtest/hub.json");

    // is_game_running sees the started process. kill_all ends it so it does not outlive the test.
    EXPECT_TRUE(test::wait_until(is_game_running));
    watch.kill_all();
}

TEST_F(LaunchGame, WithoutAHubAnywhereTheVariableIsNotSet) {
    test::place_standin(install);
    cdn.answer(404, "");
    // A 404 and a blank configured hub leave no address, so KESS_HUB_ADDRESS is left unset rather
    // than set empty. The empty key drops both outside-service variables.
    config.hub_address = "  ";
    config.tolvane_key = "";
    ASSERT_TRUE(launch_game_in(install, config, hub_timeouts(), "a", "r"));
    auto records = watch.wait_for(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].env.contains("KESS_HUB_ADDRESS"));
    EXPECT_FALSE(records[0].env.contains("KESS_TOLVANE_ENDPOINT"));
    EXPECT_FALSE(records[0].env.contains("KESS_TOLVANE_KEY"));
    EXPECT_EQ(records[0].env["KESS_REFRESH_TOKEN"], "r");
}

TEST_F(LaunchGame, EveryCallStartsAnotherInstance) {
    test::place_standin(install);
    // Nothing checks for a game already running, so two calls start two processes.
    ASSERT_TRUE(launch_game_in(install, config, hub_timeouts(), "a", "r"));
    ASSERT_TRUE(launch_game_in(install, config, hub_timeouts(), "a", "r"));
    EXPECT_EQ(watch.wait_for(2).size(), 2u);
}

TEST_F(LaunchGame, NotInstalledFailsWithoutAskingTheCdn) {
    // The install check comes before the hub fetch, so a missing game makes no network request.
    auto r = launch_game_in(install, config, hub_timeouts(), "a", "r");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Game not installed. Please download first.");
    EXPECT_TRUE(cdn.requests().empty());
}

TEST_F(LaunchGame, AFolderNamedLikeTheGameCannotBeStarted) {
    // A folder with the game's file name gets past the install check but cannot be started. The
    // error is the fixed prefix plus the platform's text for starting a folder.
    fs::create_directories(install / "Veltrane.exe");
    auto r = launch_game_in(install, config, hub_timeouts(), "a", "r");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              "Failed to launch game: " + test::folder_start_error(install / "Veltrane.exe"));
}

} // namespace
} // namespace veltrane

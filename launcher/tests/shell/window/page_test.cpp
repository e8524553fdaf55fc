// The embedded page as the web view sees it: the policy header, the hashes, what the policy
// blocks, module scripts and media from the launcher's scheme.
#include "shell_harness.hpp"
#include "support/fixture_server.hpp"

#include <gtest/gtest.h>

namespace veltrane::test {
namespace {

// ShellPage shares one ShellHarness across all of its tests: it is built once in SetUpTestSuite
// and deleted in TearDownTestSuite, so every test runs against the same loaded page and sees any
// page state the earlier tests left behind.
class ShellPage : public ::testing::Test {
  protected:
    static ShellHarness* h;
    static void SetUpTestSuite() { h = new ShellHarness; }
    static void TearDownTestSuite() {
        delete h;
        h = nullptr;
    }
};
ShellHarness* ShellPage::h = nullptr;

TEST_F(ShellPage, PolicyHeaderOnPagesButNotOnTheStylesheet) {
    // h->run executes the body as an async function inside the page and returns its return value
    // as Json. The paths are relative, so every fetch goes to the page's own origin.
    auto r = h->run(R"JS(
        const policy = async (path) => (await fetch(path)).headers.get('content-security-policy');
        return { root: await policy('/'), unknown: await policy('/settings'),
                 css: await policy('/assets/style.css'),
                 rootType: (await fetch('/')).headers.get('content-type') };
    )JS");
    ASSERT_TRUE(r) << r.error();
    std::string root = (*r)["root"].get<std::string>();
    // The header is checked only up to the opening of the first script hash, because the hashes
    // depend on the served scripts; the next test checks them. Scripts may come only from 'self'
    // and the listed hashes, so inline code is excluded.
    EXPECT_TRUE(
        root.starts_with("default-src 'self'; img-src 'self' https://*.veltrane-storage.net "
                         "data:; style-src 'self' 'unsafe-inline' "
                         "https://fonts.googleapis.com; font-src 'self' "
                         "https://fonts.gstatic.com; script-src 'self' 'sha256-"))
        << root;
    // An unknown path such as /settings carries the same policy as the root page.
    EXPECT_EQ((*r)["unknown"], root);
    // headers.get yields null when the header is absent, and that null arrives here as Json null.
    EXPECT_TRUE((*r)["css"].is_null());
    EXPECT_EQ((*r)["rootType"], "text/html; charset=utf-8");
}

TEST_F(ShellPage, HashesAreTheDigestsOfTheServedScriptsChunkFirst) {
    // Each expected hash is computed in the page from the bytes actually served, in CSP source
    // form: the raw SHA-256 digest is base64-encoded and quoted with the sha256- prefix. slice(1)
    // drops the directive name.
    auto r = h->run(R"JS(
        const digest = async (path) => {
          const bytes = await (await fetch(path)).arrayBuffer();
          const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
          return "'sha256-" + btoa(String.fromCharCode(...d)) + "'";
        };
        const policy = (await fetch('/')).headers.get('content-security-policy');
        const script = policy.split('; ').find((d) => d.startsWith('script-src ')).split(' ');
        return { listed: script.slice(1),
                 expected: ["'self'", await digest('/assets/chunk.js'), await digest('/assets/main.js')] };
    )JS");
    ASSERT_TRUE(r) << r.error();
    // Comparing whole arrays checks both content and order: 'self' first, then the hash of
    // chunk.js, then the hash of main.js. Any extra or missing source fails the test.
    EXPECT_EQ((*r)["listed"], (*r)["expected"]);
}

TEST_F(ShellPage, OwnScriptsRunAndInlineScriptsDoNot) {
    // The injected element is an inline script that matches no listed hash. The 100 ms wait gives
    // it time to run if the policy let it, so a false result means it was blocked rather than
    // slow.
    auto r = h->run(R"JS(
        const chunk = await window.fixture.loadChunk();
        return { main: window.fixture.mainRan === true, chunk: chunk.chunkValue,
                 inline: window.inlineScriptRan === true,
                 injected: await new Promise((resolve) => {
                   const s = document.createElement('script');
                   s.textContent = 'window.injectedRan = true;';
                   document.head.appendChild(s);
                   setTimeout(() => resolve(window.injectedRan === true), 100);
                 }) };
    )JS");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["main"], true);
    EXPECT_EQ((*r)["chunk"], "fixture-main+chunk");
    EXPECT_EQ((*r)["inline"], false);
    EXPECT_EQ((*r)["injected"], false);
}

TEST_F(ShellPage, FetchToAnOutsideAddressIsRefusedAndCommandsStillWork) {
    // FixtureServer records the requests it receives. The empty list at the end shows the fetch
    // was refused in the page before any request left it, since default-src 'self' also covers
    // fetch targets.
    FixtureServer server;
    server.server().Get("/probe", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("reached", "text/plain");
    });
    server.start();
    auto r = h->run("try { await fetch('" + server.base_url() +
                    "/probe'); return 'fetched'; } catch (e) { return 'refused'; }");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "refused");
    EXPECT_TRUE(server.requests().empty());
    // The refusal leaves the command bridge working: a plugin command still answers through
    // invoke.
    auto version = h->invoke("plugin:app|version");
    ASSERT_TRUE(version.ok) << *version.error;
    EXPECT_EQ(*version.ok, "1.2.3");
}

// WebKitGTK's media engine cannot read the launcher's own scheme (MediaError 4 however the file
// is served); the page plays its music from a blob of the fetched file, which the served policy
// admits with media-src 'self' blob:, and the autoplay policy lets it start without a gesture.
TEST_F(ShellPage, MusicPlaysFromABlobOfTheServedFile) {
    // The 60 s harness time-out sits above the page's own 25 s guard, so a hang comes back as the
    // guard's 'timeout <readyState>' result instead of a bare harness time-out.
    auto r = h->run(R"JS(
        const policy = (await fetch('/')).headers.get('content-security-policy');
        const blob = await (await fetch('/assets/theme.mp3')).blob();
        const audio = new Audio(URL.createObjectURL(blob));
        const ready = await new Promise((resolve) => {
          audio.oncanplay = () => resolve('canplay');
          audio.onerror = () => resolve('error ' + (audio.error && audio.error.code));
          setTimeout(() => resolve('timeout ' + audio.readyState), 25000); // a hang's guard: seconds on a busy machine
        });
        let played = 'not tried';
        if (ready === 'canplay') {
          try { await audio.play(); played = 'playing'; } catch (e) { played = String(e); }
          audio.pause();
        }
        return { ready, played, type: blob.type, media: policy.split('; ').find((d) => d.startsWith('media-src')) };
    )JS",
                    60s);
    ASSERT_TRUE(r) << r.error();
    // Dumping the whole result shows the media error code or readyState when playback fails.
    EXPECT_EQ((*r)["ready"], "canplay") << r->dump();
    EXPECT_EQ((*r)["played"], "playing") << r->dump();
    // The blob's type comes from the Content-Type that the scheme served for the file.
    EXPECT_EQ((*r)["type"], "audio/mpeg");
    EXPECT_EQ((*r)["media"], "media-src 'self' blob:");
}

} // namespace
} // namespace veltrane::test

// veltrane-launcher.exe under wine with the stand-in web view beside it: the page files, the
// bridge, the refusals, crash recovery, the exit, the token store and the window, each seen from
// the web view's side (the calls the launcher makes and the answers it gives); and with
// Microsoft's loader and no runtime, the missing-runtime message.
#include "launcher_run.hpp"

#include "commands/game/install_path_commands.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "context/app_context.hpp"
#include "context/embedded_assets.hpp"
#include "shell/file_response.hpp"
#include "json/write.hpp"

#include <WebView2.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <wincred.h>

namespace veltrane::testing {
namespace {

using nlohmann::json;

constexpr const char* page = "http://kess.localhost/";
// The logged call through which the launcher sends bridge replies to the page; wait_for_reply
// matches on this name.
constexpr const char* post_string = "ICoreWebView2::PostWebMessageAsString";

// Adds a "do" key naming the step kind to the given fields. For example, step("sleep", {{"ms",
// 1000}}) gives {"ms":1000,"do":"sleep"}. A "do" key already in the fields is overwritten.
json step(std::string_view kind, json fields = json::object()) {
    fields["do"] = kind;
    return fields;
}

// Matches on the text "call":n followed by a comma. For call 1 that is "call":1, and the comma
// keeps it from also matching a reply to call 10 or 12.
json wait_for_reply(int call) {
    return step("wait",
                {{"call", post_string}, {"contains", "\"call\":" + std::to_string(call) + ","}});
}

// Posts the bridge message for call n to the launcher, as the page would.
json post(int call, std::string_view name, json args = json::object()) {
    return step("post", {{"message", bridge_call(call, name, std::move(args))}});
}

// The one answer to call n; null when there is none or more than one.
json reply_to(const LogEntries& log, int call) {
    // The expected values are all objects holding "ok" or "error", and a null never equals them.
    // So a missing or duplicated reply fails the check instead of passing.
    auto replies = bridge_replies(log, call);
    return replies.size() == 1 ? replies[0] : json();
}

// The checks every scripted run shares. WaitTimedOut and DialogNotFound entries mean a step never
// saw the event or dialog it waited for.
void expect_clean_run(const LauncherRun& run) {
    EXPECT_TRUE(run.ended) << "the launcher did not end in time";
    EXPECT_TRUE(named(run.log, "WaitTimedOut").empty()) << "a step waited in vain";
    EXPECT_TRUE(named(run.log, "DialogNotFound").empty());
}

TEST(WindowsShell, PageFilesComeBackAsTheCoreServesThem) {
    AppContext context = build_app_context(embedded_page_assets());
    struct Request {
        std::string path;
        std::optional<std::string> range;
    };
    std::vector<Request> requests;
    for (const auto& path : context.page_files->paths())
        requests.push_back({path, std::nullopt});
    // Query and fragment are cut off before the core is asked, so this must be answered exactly as
    // "/index.html" is.
    requests.push_back({"/index.html?from=test#top", std::nullopt});
    requests.push_back({"/no/such/page", std::nullopt}); // falls back to index.html
    // The three range cases are the first ten bytes, a suffix of five bytes, and a start far past
    // the file's end. Whatever the core answers for each is what the launcher must answer.
    requests.push_back({"/index.html", "bytes=0-9"});
    requests.push_back({"/index.html", "bytes=-5"});
    requests.push_back({"/index.html", "bytes=999999999-"});
    json steps = json::array();
    for (const auto& r : requests)
        steps.push_back(
            step("fetch", r.range ? json{{"path", r.path}, {"headers", {{"Range", *r.range}}}}
                                  : json{{"path", r.path}}));
    // Closing ends the run, so the launcher exits and the exit code can be checked.
    steps.push_back(step("close"));

    auto run = run_launcher({.script = {{"steps", steps}}});
    expect_clean_run(run);
    EXPECT_EQ(run.exit_code, 0u);

    auto responses = named(run.log, "WebResourceResponse");
    // The page's own document load is logged before the scripted fetches, hence one response more
    // than requests.
    ASSERT_EQ(responses.size(), requests.size() + 1) << "the document, then every request";
    EXPECT_EQ(responses[0]["uri"], page);
    // Putting "/" first lines the requests up with the responses index for index.
    requests.insert(requests.begin(), Request{"/", std::nullopt});
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& r = requests[i];
        const auto& seen = responses[i];
        SCOPED_TRACE(r.path + " " + r.range.value_or(""));
        ASSERT_TRUE(seen.value("filtered", false)) << "the request would have gone to the network";
        ASSERT_TRUE(seen.value("answered", false));
        // When neither ? nor # occurs, find_first_of gives npos and substr keeps the whole path.
        // "/index.html?from=test#top" becomes "/index.html".
        std::string path = r.path.substr(0, r.path.find_first_of("?#"));
        auto expected = shell::serve_page_request(
            *context.page_files, shell::page_policy(context.content_policy), path, r.range);
        ASSERT_TRUE(expected);
        EXPECT_EQ(seen["status"], expected->status);
        EXPECT_EQ(seen["reason"], expected->reason);
        json headers = json::array();
        for (const auto& [name, value] : expected->headers)
            headers.push_back(json::array({name, value}));
        EXPECT_EQ(seen["headers"], headers);
        // A response without a file is expected to carry an empty body. Otherwise the body is the
        // file's slice starting at offset, length bytes long.
        std::string body = expected->file
                               ? expected->file->substr(expected->offset, expected->length)
                               : std::string();
        ASSERT_TRUE(seen.contains("body_file"));
        EXPECT_TRUE(file_text(seen["body_file"].get<std::string>()) == body)
            << "the body differs from the core's " << body.size() << " bytes";
    }
}

// Calls 1 to 7 cover a plain command, a refused plugin, an unknown name, another origin and a
// non-string message. A final call shows the bridge still answers after all of them.
TEST(WindowsShell, BridgeCallsAnswerAsOnLinuxAndRefusalsHold) {
    auto run = run_launcher(
        {.script = {{"steps",
                     {post(1, "get_settings"), wait_for_reply(1), post(2, "get_install_path"),
                      wait_for_reply(2), post(3, "plugin:fs|read_file", {{"path", "C:\\x"}}),
                      wait_for_reply(3), post(4, "no_such_command"), wait_for_reply(4),
                      // From a page of another origin: the launcher's commands are not for it.
                      step("post", {{"message", bridge_call(5, "get_install_path")},
                                    {"source", "https://elsewhere.example/"}}),
                      step("sleep", {{"ms", 1000}}),
                      step("post", {{"message", json{{"call", 6}}}}), // not a string: ignored
                      post(7, "plugin:app|version"), wait_for_reply(7), step("close")}}}});
    // Checks run only after the launcher has ended; no assertion here depends on timing.
    expect_clean_run(run);

    // The same answers as the core gives in this process, which reads the same folders.
    auto settings = get_settings();
    // The expected answers are computed here against the same temporary folders, not written into
    // the test.
    ASSERT_TRUE(settings);
    // The reply is compared as parsed JSON, so the ordered writer's key order does not matter to
    // the comparison.
    EXPECT_EQ(reply_to(run.log, 1), json({{"ok", json::parse(veltrane::json::write_compact(
                                                     launcher_settings_to_ordered(*settings)))}}));
    EXPECT_EQ(reply_to(run.log, 2), json({{"ok", get_install_path()}}));
    EXPECT_EQ(reply_to(run.log, 3),
              json({{"error", "Command plugin:fs|read_file not allowed by ACL"}}));
    EXPECT_EQ(reply_to(run.log, 4), json({{"error", "Command no_such_command not found"}}));
    // Another origin may get an error or no reply at all; only an "ok" answer fails.
    for (const auto& reply : bridge_replies(run.log, 5))
        EXPECT_FALSE(reply.contains("ok")) << "another origin's call ran: " << reply.dump();
    // A message whose payload is not a string gets no reply of any kind.
    EXPECT_TRUE(bridge_replies(run.log, 6).empty());
    EXPECT_TRUE(reply_to(run.log, 7).contains("ok")) << "the bridge still works after them";
}

// Three navigations, two new windows and three permission requests are scripted. The wait for four
// NavigationCompleted events (the load plus three) lets every refusal be logged before the close.
TEST(WindowsShell, NavigationAwayNewWindowsAndPermissionsAreRefused) {
    auto run = run_launcher(
        {.script = {
             {"steps",
              {step("navigate", {{"uri", "https://elsewhere.example/"}}),
               step("navigate", {{"uri", "about:blank"}}),
               step("navigate", {{"uri", "http://kess.localhost.elsewhere.example/"}}),
               step("new_window", {{"uri", "https://elsewhere.example/"}}),
               step("new_window", {{"uri", std::string(page) + "index.html"}}),
               step("permission", {{"kind", COREWEBVIEW2_PERMISSION_KIND_CAMERA}}),
               step("permission", {{"kind", COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION}}),
               step("permission", {{"kind", COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ}}),
               step("wait", {{"event", "NavigationCompleted"}, {"count", 4}}), step("close")}}}});
    expect_clean_run(run);

    // Index 0 is the page's own load. A host that merely begins with kess.localhost is refused
    // like any other site, and so is about:blank.
    auto navigations = named(run.log, "NavigationStarting");
    ASSERT_EQ(navigations.size(), 4u);
    EXPECT_EQ(navigations[0]["uri"], page);
    EXPECT_FALSE(navigations[0]["cancelled"]) << "the page itself loads";
    for (std::size_t i = 1; i < navigations.size(); ++i)
        EXPECT_TRUE(navigations[i]["cancelled"]) << navigations[i]["uri"];
    // No window opens, even for the page's own index.html.
    auto windows = named(run.log, "NewWindowRequested");
    ASSERT_EQ(windows.size(), 2u);
    for (const auto& w : windows)
        EXPECT_FALSE(w["window_opened"]) << w["uri"];
    auto permissions = named(run.log, "PermissionRequested");
    ASSERT_EQ(permissions.size(), 3u);
    for (const auto& p : permissions)
        EXPECT_EQ(p["state"], COREWEBVIEW2_PERMISSION_STATE_DENY) << p["kind"];

    // File drops are off, and the bridge script is in place before the first navigation.
    auto drops = named(run.log, "ICoreWebView2Controller4::put_AllowExternalDrop");
    // Only the last put_AllowExternalDrop counts, so an earlier true followed by false still
    // passes.
    ASSERT_FALSE(drops.empty());
    EXPECT_FALSE(drops.back()["allow"]);
    // The script must be registered before Navigate, or the first document would be created
    // without it. The non-empty scripts on the first DocumentCreated confirm this.
    EXPECT_LT(position(run.log, "ICoreWebView2::AddScriptToExecuteOnDocumentCreated"),
              position(run.log, "ICoreWebView2::Navigate"));
    auto documents = named(run.log, "DocumentCreated");
    ASSERT_FALSE(documents.empty());
    EXPECT_FALSE(documents[0]["scripts"].empty());
}

// After crash i the run waits for i + 1 completions, because the first completion is the initial
// load. With three reloads the counts are 2, 3 and 4, and the fourth crash must bring the dialog
// instead of a reload.
TEST(WindowsShell, RenderProcessFailuresReloadUpToTheLimitThenOfferTheRestartChoice) {
    json steps = json::array();
    // This must match the launcher's reload limit, since Reload is asserted to run exactly this
    // many times.
    const int reloads = 3;
    for (int i = 1; i <= reloads; ++i) {
        steps.push_back(
            step("crash", {{"kind", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED}}));
        steps.push_back(step("wait", {{"event", "NavigationCompleted"}, {"count", i + 1}}));
    }
    steps.push_back(
        step("crash", {{"kind", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED}}));
    steps.push_back(step("answer_dialog", {{"button", "Quit"}}));
    auto run = run_launcher({.script = {{"steps", steps}}});
    expect_clean_run(run);

    EXPECT_EQ(named(run.log, "ICoreWebView2::Reload").size(), static_cast<std::size_t>(reloads));
    auto dialogs = named(run.log, "Dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["pressed"], "Quit") << dialogs[0].dump();
    // Equal owner and host_window mean the dialog belongs to the launcher's window.
    EXPECT_EQ(dialogs[0]["owner"], dialogs[0]["host_window"]) << "modal to the launcher's window";
    std::string texts = dialogs[0]["texts"].dump();
    EXPECT_NE(texts.find("The launcher's window stopped working."), std::string::npos) << texts;
    EXPECT_NE(dialogs[0]["buttons"].dump().find("Restart"), std::string::npos);
    EXPECT_EQ(run.exit_code, 0u) << "quitting is the player's choice, not a failure";
    // The choice is asked before the controller is closed.
    EXPECT_LT(position(run.log, "Dialog"), position(run.log, "ICoreWebView2Controller::Close"));
}

// The first run crashes four times and waits after the first three, as in the test above. Pressing
// Restart starts a second launcher, which runs the second script: a plain close.
TEST(WindowsShell, TheRestartChoiceStartsTheLauncherAgainAfterTheBrowserProcessEnded) {
    json first = json::array();
    for (int i = 0; i < 4; ++i) {
        first.push_back(
            step("crash", {{"kind", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED}}));
        if (i < 3)
            first.push_back(step("wait", {{"event", "NavigationCompleted"}, {"count", i + 2}}));
    }
    first.push_back(step("answer_dialog", {{"button", "Restart"}}));
    // Each array under "runs" scripts one launcher process, in start order.
    auto run = run_launcher({.script = {{"runs", {first, {step("close")}}}}});
    expect_clean_run(run);

    auto attached = named(run.log, "ProcessAttach");
    // Exactly two attaches: the launcher and the one it started.
    ASSERT_EQ(attached.size(), 2u) << "the launcher and the one it started";
    EXPECT_NE(attached[0]["pid"], attached[1]["pid"]);
    EXPECT_EQ(attached[1]["command_line"], attached[0]["command_line"]) << "the same arguments";
    // The first process's web data is written before the second one opens it.
    std::size_t second = position(run.log, "ProcessAttach", position(run.log, "ProcessAttach") + 1);
    // The second attach is searched from just past the first. The browser process's exit must come
    // before it, or both processes would share the web data folder at once.
    EXPECT_LT(position(run.log, "BrowserProcessExited"), second);
    auto navigations = named(run.log, "ICoreWebView2::Navigate");
    ASSERT_EQ(navigations.size(), 2u);
    // The page in the second run was loaded by the restarted process.
    EXPECT_EQ(navigations[1]["pid"], attached[1]["pid"]);
}

TEST(WindowsShell, ExitClosesTheControllerAndWaitsForTheBrowserProcess) {
    // The stand-in's browser process takes two seconds to end after the close.
    auto run = run_launcher({.script = {{"browser_exit_ms", 2000}, {"steps", {step("close")}}}});
    expect_clean_run(run);
    EXPECT_EQ(run.exit_code, 0u);
    std::size_t close = position(run.log, "ICoreWebView2Controller::Close");
    std::size_t exited = position(run.log, "BrowserProcessExited");
    std::size_t detach = position(run.log, "ProcessDetach");
    // Both positions must lie within the log before they are compared.
    ASSERT_LT(close, run.log.size());
    ASSERT_LT(exited, run.log.size()) << "the process ended before the browser process";
    EXPECT_LT(close, exited);
    EXPECT_LT(exited, detach);
    // A handler count above zero shows the exit was observed, not just reached.
    EXPECT_GT(run.log[exited]["handlers"], 0) << "the launcher was listening for the end";
    // The exit handler must be registered before the close, or the end could pass unseen.
    EXPECT_LT(position(run.log, "ICoreWebView2Environment5::add_BrowserProcessExited"), close);

    // The web data lives under the user's LocalAppData, never beside the executable, and the
    // runtime is driven from a single-threaded apartment.
    auto created = named(run.log, "CreateCoreWebView2EnvironmentWithOptions");
    ASSERT_EQ(created.size(), 1u);
    // SHGetKnownFolderPath allocates the string. It is copied into a path before CoTaskMemFree
    // releases it.
    PWSTR local = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local), S_OK);
    std::filesystem::path local_folder(local);
    CoTaskMemFree(local);
    // The logged folder is UTF-8. Viewing it as char8_t makes std::filesystem::path decode it as
    // UTF-8 rather than in the ANSI code page.
    std::filesystem::path data(std::u8string_view(reinterpret_cast<const char8_t*>(
        created[0]["user_data_folder"].get_ref<const std::string&>().c_str())));
    // The folder must sit exactly two levels below LocalAppData.
    EXPECT_EQ(data.parent_path().parent_path(), local_folder) << data;
    EXPECT_EQ(created[0]["apartment"], "single-threaded");
}

// The first run saves and then loads. Between the runs the system's credential is read directly,
// and a second run loads, clears and loads again.
TEST(WindowsShell, TheTokenStoreRoundTripsThroughTheCredentialManager) {
    // The two escaped bytes form a non-ASCII UTF-8 sequence, so the round trip must keep bytes
    // intact.
    const std::string token = "refresh-\xC3\xA9-0123456789";
    auto run = run_launcher(
        {.script = {{"steps",
                     {post(1, "plugin:token-store|save", {{"token", token}}), wait_for_reply(1),
                      post(2, "plugin:token-store|load"), wait_for_reply(2), step("close")}}}});
    expect_clean_run(run);
    // The credential as the system holds it, between the two runs.
    PCREDENTIALW* found = nullptr;
    DWORD count = 0;
    std::string stored;
    // Generic credentials whose target begins with com.veltrane.launcher are read. The blob is
    // copied raw so it can be compared with the token byte for byte.
    if (CredEnumerateW(L"com.veltrane.launcher*", 0, &count, &found)) {
        for (DWORD i = 0; i < count; ++i)
            if (found[i]->Type == CRED_TYPE_GENERIC)
                stored.assign(reinterpret_cast<const char*>(found[i]->CredentialBlob),
                              found[i]->CredentialBlobSize);
        CredFree(found);
    }
    auto cleared = run_launcher(
        {.script = {{"steps",
                     {post(1, "plugin:token-store|load"), wait_for_reply(1),
                      post(2, "plugin:token-store|clear"), wait_for_reply(2),
                      post(3, "plugin:token-store|load"), wait_for_reply(3), step("close")}}}});
    expect_clean_run(cleared);

    // Saving answers "ok" with null.
    EXPECT_EQ(reply_to(run.log, 1), json({{"ok", nullptr}}));
    EXPECT_EQ(reply_to(run.log, 2), json({{"ok", token}}));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(stored, token);
    // The second run's first load sees the token the first run stored.
    EXPECT_EQ(reply_to(cleared.log, 1), json({{"ok", token}})) << "kept across runs";
    EXPECT_EQ(reply_to(cleared.log, 2), json({{"ok", nullptr}}));
    EXPECT_EQ(reply_to(cleared.log, 3), json({{"ok", nullptr}}));
    // After clear the pattern matches nothing, so the enumeration fails.
    EXPECT_FALSE(CredEnumerateW(L"com.veltrane.launcher*", 0, &count, &found));
}

TEST(WindowsShell, WithoutARuntimeTheLauncherSaysSoAndFails) {
    // With no runtime the launcher should show one dialog, which is answered with OK.
    auto run = run_launcher({.microsoft_loader = true, .press_button = L"OK"});
    ASSERT_TRUE(run.ended) << "the launcher hung without a runtime";
    EXPECT_NE(run.exit_code, 0u);
    // Exit codes from 0xC0000000 up are exception status codes, which would mean the launcher
    // crashed instead of exiting.
    EXPECT_LT(run.exit_code, 0xC0000000u) << "a crash, not an exit: " << std::hex << run.exit_code;
    ASSERT_EQ(run.dialogs.size(), 1u);
    std::wstring text;
    for (const auto& t : run.dialogs[0].texts)
        text += t;
    EXPECT_NE(text.find(L"WebView2 Runtime"), std::wstring::npos);
    EXPECT_NE(text.find(L"Evergreen"), std::wstring::npos);
    EXPECT_NE(run.error_output.find("WebView2"), std::string::npos) << run.error_output;
    // Exactly one newline: one line of error output.
    EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1)
        << run.error_output;
}

// The window at a DPI: its page area has the default size (even on wine's screen without a
// display, 1024 x 768), its minimum keeps the page's minimum, the resize edges answer around the
// page, and the page answers inside them.
class WindowsShellWindow : public ::testing::TestWithParam<DWORD> {};

// Each probe point pairs with the expected hit at the same index; negative coordinates count from
// the right or bottom edge. The second step moves the window to 1.5 times the DPI: 96 becomes 144
// and 144 becomes 216.
TEST_P(WindowsShellWindow, HasThePagesSizeMinimumAndResizeEdges) {
    const DWORD dpi = GetParam();
    const json points = {{1, 1},    {-2, 1},  {1, -2},   {-2, -2},  {512, 1},
                         {512, -2}, {1, 384}, {-2, 384}, {512, 384}};
    auto run =
        run_launcher({.script = {{"steps",
                                  {step("window_check", {{"points", points}}),
                                   step("dpi_changed", {{"dpi", dpi * 3 / 2}}), step("close")}}},
                      .dpi = dpi});
    expect_clean_run(run);
    auto checks = named(run.log, "WindowCheck");
    ASSERT_EQ(checks.size(), 1u);
    const auto& c = checks[0];
    EXPECT_EQ(c["dpi"], dpi);
    EXPECT_TRUE(c["visible"]);
    auto size = [](const json& r) {
        return std::pair{r[2].get<int>() - r[0].get<int>(), r[3].get<int>() - r[1].get<int>()};
    };
    auto [width, height] = size(c["window"]);
    EXPECT_EQ(size(c["client"]), std::pair(width, height)) << "no system frame";
    ASSERT_TRUE(c.contains("view"));
    auto [view_width, view_height] = size(c["view"]);
    // The difference between window and view is the resize edge on both sides.
    const int frame_x = width - view_width, frame_y = height - view_height;
    // MulDiv scales logical pixels to the DPI with rounding. At 144 DPI, scaled(960) is 1440 and
    // scaled(6) is 9, so frame_x must be 18.
    auto scaled = [&](int logical) { return MulDiv(logical, static_cast<int>(dpi), 96); };
    // min_track is a whole-window size, so removing the frame leaves the page's minimum.
    EXPECT_EQ(c["min_track"][0].get<int>() - frame_x, scaled(960));
    EXPECT_EQ(c["min_track"][1].get<int>() - frame_y, scaled(640));
    EXPECT_EQ(view_width, scaled(1280));
    EXPECT_EQ(view_height, scaled(800));
    // The system keeps a window between the window's two track sizes, the minimum winning.
    auto fitted = [](int wanted, const json& low, const json& high) {
        return std::max(low.get<int>(), std::min(wanted, high.get<int>()));
    };
    EXPECT_EQ(frame_x, 2 * scaled(6)) << "the resize edge around the page";
    const int expected[] = {HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT, HTBOTTOMRIGHT, HTTOP,
                            HTBOTTOM,  HTLEFT,     HTRIGHT,      HTCLIENT};
    ASSERT_EQ(c["hits"].size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(c["hits"][i]["hit"], expected[i]) << c["hits"][i]["point"];
    // The edges are outside the web view's window, so they reach the launcher's.
    EXPECT_GT(c["view"][0].get<int>(), 1);
    EXPECT_LT(c["view"][2].get<int>(), c["client"][2].get<int>() - 2);

    // Moved to a monitor of another DPI, the window takes the rectangle the system suggests,
    // within its own limits.
    auto moved = named(run.log, "DpiChanged");
    ASSERT_EQ(moved.size(), 1u);
    const auto& suggested = moved[0]["suggested"];
    auto [suggested_width, suggested_height] = size(suggested);
    // The window takes the suggested top-left corner; only its size is clamped.
    EXPECT_EQ(moved[0]["window"][0], suggested[0]);
    EXPECT_EQ(moved[0]["window"][1], suggested[1]);
    EXPECT_EQ(size(moved[0]["window"]),
              std::pair(fitted(suggested_width, c["min_track"][0], c["max_track"][0]),
                        fitted(suggested_height, c["min_track"][1], c["max_track"][1])));
}

// 96 and 144 DPI are the 100% and 150% scales.
INSTANTIATE_TEST_SUITE_P(Dpi, WindowsShellWindow, ::testing::Values(96u, 144u));

} // namespace
} // namespace veltrane::testing

// The stand-in web view against the SDK's header, driven in this process by a small host: the
// loader's exports, the asynchronous completions through this thread's message loop, the page's
// requests answered by the host's filter, the page's script, and the browser process's end.
#include "com_callback.hpp"
#include "standin_log.hpp"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace veltrane::testing {
namespace {

namespace fs = std::filesystem;

// Pumps this thread's messages until `done` or the deadline; false at the deadline.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // done is checked before the deadline, so a condition that is already true returns true at
    // once; the result is false only when the limit has passed and done is still false.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Members initialize in declaration order, so the module is loaded before the three exports are
// looked up; any null result fails the first test's assertion.
struct Loader {
    HMODULE module = LoadLibraryW(fs::path(STANDIN_LOADER_PATH).wstring().c_str());
    decltype(&CreateCoreWebView2EnvironmentWithOptions) create =
        reinterpret_cast<decltype(create)>(reinterpret_cast<void*>(
            GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    decltype(&GetAvailableCoreWebView2BrowserVersionString) version =
        reinterpret_cast<decltype(version)>(reinterpret_cast<void*>(
            GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    decltype(&CompareBrowserVersions) compare = reinterpret_cast<decltype(compare)>(
        reinterpret_cast<void*>(GetProcAddress(module, "CompareBrowserVersions")));
};

// The host's top-level window; WM_CLOSE only marks it asked to close.
struct HostWindow {
    // Static so that the window procedure, a lambda without captures, can set it; tests reset it
    // before use.
    static inline bool close_asked = false;
    HWND window = nullptr;
    HostWindow() {
        WNDCLASSW c{};
        // WM_CLOSE is swallowed so the window survives the script's close step; the test stops
        // pumping once the flag is set.
        c.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_CLOSE) {
                close_asked = true;
                return 0;
            }
            if (m == WM_GETMINMAXINFO) {
                reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {321, 123};
                return 0;
            }
            return DefWindowProcW(w, m, wp, lp);
        };
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"StandInTestHost";
        RegisterClassW(&c);
        window = CreateWindowExW(0, L"StandInTestHost", L"host", WS_OVERLAPPEDWINDOW, 10, 10, 640,
                                 480, nullptr, nullptr, c.hInstance, nullptr);
    }
    ~HostWindow() { DestroyWindow(window); }
};

class StandInTest : public ::testing::Test {
  protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = fs::path(temp) / ("standin-" + std::to_string(GetCurrentProcessId()) + "-" +
                                    std::to_string(GetTickCount64()));
        fs::create_directories(folder_);
        SetEnvironmentVariableW(L"KESS_WEBVIEW_STANDIN_LOG", (folder_ / "log.jsonl").c_str());
        SetEnvironmentVariableW(L"KESS_WEBVIEW_STANDIN_SCRIPT", (folder_ / "script.json").c_str());
        // Apartment-threaded COM on the test thread, which is also the thread that pumps messages.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override {
        std::error_code ignored;
        // Errors are ignored, so a file still held open does not fail the test.
        fs::remove_all(folder_, ignored);
    }
    // Rewriting the script between calls changes later answers without reloading the loader, as
    // the first test relies on.
    void write_script(const nlohmann::json& script) {
        std::ofstream(folder_ / "script.json", std::ios::binary) << script.dump();
    }
    LogEntries log() const { return read_standin_log(folder_ / "log.jsonl"); }

    fs::path folder_;
};

TEST_F(StandInTest, TheLoaderExportsAnswerAsTheRuntimesLoader) {
    write_script({{"browser_version", "120.0.1.2"}});
    Loader loader;
    ASSERT_TRUE(loader.module && loader.create && loader.version && loader.compare);
    LPWSTR version = nullptr;
    ASSERT_EQ(loader.version(nullptr, &version), S_OK);
    EXPECT_STREQ(version, L"120.0.1.2");
    CoTaskMemFree(version);
    int order = 0;
    ASSERT_EQ(loader.compare(L"120.0.1.2", L"86.0.616.0", &order), S_OK);
    EXPECT_GT(order, 0);
    ASSERT_EQ(loader.compare(L"86.0.616", L"86.0.616.0", &order), S_OK);
    EXPECT_EQ(order, 0);

    // A null browser_version stands for no installed runtime, so the version export fails.
    write_script({{"browser_version", nullptr}}); // no runtime installed
    // A non-null sentinel proves that the failing export writes nullptr rather than leaving the
    // pointer as it was.
    version = reinterpret_cast<LPWSTR>(1);
    EXPECT_TRUE(FAILED(loader.version(nullptr, &version)));
    EXPECT_EQ(version, nullptr);
    // One CompareBrowserVersions entry per compare call.
    EXPECT_EQ(named(log(), "CompareBrowserVersions").size(), 2u);
}

TEST_F(StandInTest, AHostServesThePageAndTheScriptDrivesIt) {
    write_script(
        {{"steps",
          {{{"do", "fetch"}, {"path", "/app.js"}, {"headers", {{"Range", "bytes=0-1"}}}},
           {{"do", "post"}, {"message", "hello from the page"}},
           {{"do", "post"}, {"message", {{"not", "a string"}}}},
           {{"do", "navigate"}, {"uri", "https://elsewhere.example/"}},
           {{"do", "new_window"}, {"uri", "https://elsewhere.example/"}},
           {{"do", "permission"}, {"kind", static_cast<int>(COREWEBVIEW2_PERMISSION_KIND_CAMERA)}},
           {{"do", "crash"},
            {"kind", static_cast<int>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)}},
           {{"do", "wait"}, {"event", "NavigationCompleted"}, {"count", 3}, {"timeout_ms", 60000}},
           {{"do", "window_check"}, {"points", {{5, 5}}}},
           {{"do", "close"}}}}});
    Loader loader;
    HostWindow host;
    ASSERT_TRUE(host.window);
    // Reset because the flag is static and outlives any earlier HostWindow.
    HostWindow::close_asked = false;

    ICoreWebView2Environment* environment = nullptr;
    ICoreWebView2Controller* controller = nullptr;
    ICoreWebView2* view = nullptr;
    std::vector<std::wstring> messages;
    std::vector<std::wstring> navigations;
    int failures = 0;
    EventRegistrationToken token{};
    auto* environment_done = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                      HRESULT, ICoreWebView2Environment*>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [&](HRESULT result, ICoreWebView2Environment* made) {
            EXPECT_EQ(result, S_OK);
            environment = made;
            // AddRef keeps the environment after the callback returns; it is released at the end
            // of the test.
            environment->AddRef();
            return S_OK;
        });
    // The browser folder and options are null; the user data folder lives under the test folder,
    // which TearDown removes.
    ASSERT_EQ(loader.create(nullptr, (folder_ / "data").c_str(), nullptr, environment_done), S_OK);
    // The test's own reference to the handler is dropped once the handler has been handed over.
    environment_done->Release();
    EXPECT_EQ(environment, nullptr) << "completions arrive through the message loop";
    ASSERT_TRUE(pump_until([&] { return environment != nullptr; }, std::chrono::seconds(30)));

    auto* controller_done = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                     HRESULT, ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [&](HRESULT result, ICoreWebView2Controller* made) {
            EXPECT_EQ(result, S_OK);
            controller = made;
            controller->AddRef();
            return S_OK;
        });
    ASSERT_EQ(environment->CreateCoreWebView2Controller(host.window, controller_done), S_OK);
    controller_done->Release();
    ASSERT_TRUE(pump_until([&] { return controller != nullptr; }, std::chrono::seconds(30)));
    ASSERT_EQ(controller->get_CoreWebView2(&view), S_OK);
    // These bounds come back as "view" in the WindowCheck entry.
    controller->put_Bounds(RECT{4, 4, 636, 476});

    ICoreWebView2Controller4* controller4 = nullptr;
    ASSERT_EQ(controller->QueryInterface(IID_ICoreWebView2Controller4,
                                         reinterpret_cast<void**>(&controller4)),
              S_OK);
    // The newer controller interface is served, and its setter succeeds.
    EXPECT_EQ(controller4->put_AllowExternalDrop(FALSE), S_OK);
    controller4->Release();
    void* unknown = nullptr;
    EXPECT_EQ(controller->QueryInterface(IID_ICoreWebView2, &unknown), E_NOINTERFACE);
    // DevTools is not implemented, yet the call is still logged once.
    EXPECT_EQ(view->OpenDevToolsWindow(), E_NOTIMPL);

    // The pattern covers both the page and /app.js, and both must reach the handler below.
    view->AddWebResourceRequestedFilter(L"http://kess.localhost/*",
                                        COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    auto* requested = callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                               ICoreWebView2WebResourceRequestedEventArgs*>(
        IID_ICoreWebView2WebResourceRequestedEventHandler,
        [&](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            ICoreWebView2WebResourceRequest* request = nullptr;
            args->get_Request(&request);
            ICoreWebView2HttpRequestHeaders* headers = nullptr;
            request->get_Headers(&headers);
            BOOL ranged = FALSE;
            // Looked up in lower case while the script sent "Range", so a 206 needs the match to
            // ignore case.
            headers->Contains(L"range", &ranged);
            headers->Release();
            request->Release();
            const char body[] = "page";
            // Four bytes, the word without its terminating zero, which body_file must then hold
            // exactly.
            IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>(body), 4);
            ICoreWebView2WebResourceResponse* response = nullptr;
            // The two X-Twice lines must survive as two separate header pairs, in order, in the
            // logged response.
            environment->CreateWebResourceResponse(
                stream, ranged ? 206 : 200, ranged ? L"Partial Content" : L"OK",
                L"Content-Type: text/plain\r\nX-Twice: a\r\nX-Twice: b", &response);
            stream->Release();
            args->put_Response(response);
            response->Release();
            return S_OK;
        });
    // token is overwritten by each registration; no handler is removed later.
    view->add_WebResourceRequested(requested, &token);
    requested->Release();
    auto* message = callback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                             ICoreWebView2WebMessageReceivedEventArgs*>(
        IID_ICoreWebView2WebMessageReceivedEventHandler,
        [&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            LPWSTR text = nullptr;
            // Only string messages are kept, so the script's object post leaves messages
            // unchanged.
            if (SUCCEEDED(args->TryGetWebMessageAsString(&text)))
                messages.emplace_back(text);
            CoTaskMemFree(text);
            return S_OK;
        });
    view->add_WebMessageReceived(message, &token);
    message->Release();
    auto* starting = callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                              ICoreWebView2NavigationStartingEventArgs*>(
        IID_ICoreWebView2NavigationStartingEventHandler,
        [&](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            navigations.emplace_back(uri);
            if (std::wstring(uri).rfind(L"http://kess.localhost/", 0) != 0)
                args->put_Cancel(TRUE);
            CoTaskMemFree(uri);
            return S_OK;
        });
    view->add_NavigationStarting(starting, &token);
    starting->Release();
    auto* failed = callback<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                            ICoreWebView2ProcessFailedEventArgs*>(
        IID_ICoreWebView2ProcessFailedEventHandler,
        [&](ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs*) {
            ++failures;
            // This reload is the third navigation the test expects.
            sender->Reload();
            return S_OK;
        });
    view->add_ProcessFailed(failed, &token);
    failed->Release();
    auto* window_asked = callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                                  ICoreWebView2NewWindowRequestedEventArgs*>(
        IID_ICoreWebView2NewWindowRequestedEventHandler,
        [&](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            return args->put_Handled(TRUE);
        });
    view->add_NewWindowRequested(window_asked, &token);
    window_asked->Release();

    ASSERT_EQ(view->Navigate(L"http://kess.localhost/"), S_OK);
    // The page runs the whole script, which ends when its close step asks the host window to
    // close; this can take up to 120 s.
    ASSERT_TRUE(pump_until([] { return HostWindow::close_asked; }, std::chrono::seconds(120)));

    bool exited = false;
    ICoreWebView2Environment5* environment5 = nullptr;
    ASSERT_EQ(environment->QueryInterface(IID_ICoreWebView2Environment5,
                                          reinterpret_cast<void**>(&environment5)),
              S_OK);
    // Registered before Close, since the exit event arrives only after it.
    auto* exit_handler =
        callback<ICoreWebView2BrowserProcessExitedEventHandler, ICoreWebView2Environment*,
                 ICoreWebView2BrowserProcessExitedEventArgs*>(
            IID_ICoreWebView2BrowserProcessExitedEventHandler,
            [&](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
                exited = true;
                return S_OK;
            });
    environment5->add_BrowserProcessExited(exit_handler, &token);
    exit_handler->Release();
    ASSERT_EQ(controller->Close(), S_OK);
    // After Close, the view refuses to navigate and returns the invalid-state HRESULT.
    EXPECT_EQ(view->Navigate(L"http://kess.localhost/"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
    EXPECT_FALSE(exited) << "the browser process ends after the close, not within it";
    ASSERT_TRUE(pump_until([&] { return exited; }, std::chrono::seconds(30)));
    environment5->Release();
    view->Release();
    controller->Release();
    environment->Release();

    EXPECT_EQ(messages, std::vector<std::wstring>{L"hello from the page"});
    EXPECT_EQ(failures, 1);
    // Navigations include the cancelled one: the first page, then the foreign URI, then the
    // reload.
    ASSERT_GE(navigations.size(), 3u);
    EXPECT_EQ(navigations[0], L"http://kess.localhost/");
    EXPECT_EQ(navigations[1], L"https://elsewhere.example/");
    EXPECT_EQ(navigations[2], L"http://kess.localhost/") << "the reload after the crash";

    auto entries = log();
    auto responses = named(entries, "WebResourceResponse");
    // Responses are logged in request order: the page first, then the ranged fetch of the script.
    ASSERT_GE(responses.size(), 2u);
    EXPECT_EQ(responses[0]["uri"], "http://kess.localhost/");
    EXPECT_EQ(responses[0]["status"], 200);
    EXPECT_EQ(responses[1]["uri"], "http://kess.localhost/app.js");
    EXPECT_EQ(responses[1]["status"], 206);
    EXPECT_EQ(responses[1]["reason"], "Partial Content");
    EXPECT_EQ(responses[1]["headers"],
              nlohmann::json::array({nlohmann::json::array({"Content-Type", "text/plain"}),
                                     nlohmann::json::array({"X-Twice", "a"}),
                                     nlohmann::json::array({"X-Twice", "b"})}));
    EXPECT_EQ(file_text(responses[1]["body_file"].get<std::string>()), "page");
    auto windows = named(entries, "NewWindowRequested");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(windows[0]["window_opened"]);
    auto permissions = named(entries, "PermissionRequested");
    ASSERT_EQ(permissions.size(), 1u);
    EXPECT_EQ(permissions[0]["state"], static_cast<int>(COREWEBVIEW2_PERMISSION_STATE_DEFAULT))
        << "no handler answered it";
    auto checks = named(entries, "WindowCheck");
    ASSERT_EQ(checks.size(), 1u);
    // Both values set earlier in this test come back through the window check.
    EXPECT_EQ(checks[0]["min_track"], nlohmann::json({321, 123}));
    EXPECT_EQ(checks[0]["view"], nlohmann::json({4, 4, 636, 476}));
    // The wait for three completions finished within its 60 s.
    EXPECT_TRUE(named(entries, "WaitTimedOut").empty());
    EXPECT_EQ(named(entries, "ICoreWebView2::OpenDevToolsWindow").size(), 1u);
    auto refused = named(entries, "ICoreWebView2Controller::QueryInterface");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["result"], "E_NOINTERFACE");
    // The browser process ends only after Close, and the log order shows this too.
    EXPECT_LT(position(entries, "ICoreWebView2Controller::Close"),
              position(entries, "BrowserProcessExited"));
}

} // namespace
} // namespace veltrane::testing

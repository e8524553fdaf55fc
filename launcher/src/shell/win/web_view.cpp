// The web view of the main window: the loader and the runtime check, the environment with its
// options object, the controller and its settings, the navigations and requests it refuses, and
// closing it so that what the page stored is written.
#include "shell/win/win_shell.hpp"

#include "commands/settings/launcher_settings.hpp"
#include "shell/services.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace veltrane::shell {
namespace {

// The runtime release that brought the interfaces the backend needs without a fallback (the
// web view, its settings, web resource requests and responses, web messages, ProcessFailed);
// newer ones are asked for by QueryInterface and done without where missing.
constexpr const wchar_t* oldest_runtime = L"86.0.616.0";
// The SDK's own runtime version, which the loader reads from the options.
constexpr const wchar_t* sdk_runtime = L"156.0.4314.35";
// How long the browser process may take to write the page's storage and end.
constexpr DWORD browser_exit_wait_ms = 5000;

// The export is cast through a plain function pointer type to the loader's signature; a missing
// export gives null, which load_web_view checks.
template <typename F> F export_of(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Example: E_FAIL gives "0x80004005 (Unspecified error)".
std::string hresult_text(HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    return std::string(code) + " (" + system_message(static_cast<DWORD>(hr)) + ")";
}

// A copy with its terminator in CoTaskMemAlloc memory, which the caller frees with CoTaskMemFree
// as COM string out-parameters require; null when out of memory.
LPWSTR co_copy(const std::wstring& text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out)
        std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return out;
}

// The environment's options: the loader and the runtime read them; nothing beyond the defaults
// but the SDK's target version.
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions {
  public:
    // The count starts at one for the creator and is atomic, so counts stay consistent if the
    // runtime calls from another thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    // The object deletes itself when the last reference goes; the destructor is private so Release
    // is the only way to destroy it.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    // Answers only IUnknown and the options interface, adding a reference on success as COM
    // requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) ||
            IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions)) {
            *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

    // Each getter hands out a fresh copy that the caller owns.
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return give(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        return keep(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
        return give(language_, value);
    }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        return keep(language_, value);
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return give(target_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return keep(target_, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
        if (!value)
            return E_POINTER;
        *value = single_sign_on_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) override {
        single_sign_on_ = value;
        return S_OK;
    }

  private:
    ~EnvironmentOptions() = default;
    // E_POINTER for a null out-parameter, E_OUTOFMEMORY when the copy cannot be made.
    static HRESULT give(const std::wstring& text, LPWSTR* out) {
        if (!out)
            return E_POINTER;
        *out = co_copy(text);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // A null value is kept as an empty string.
    static HRESULT keep(std::wstring& text, LPCWSTR value) {
        text = value ? value : L"";
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
    // Only the target version has a value; the empty strings and FALSE leave the runtime's
    // defaults in place.
    std::wstring arguments_, language_, target_ = sdk_runtime;
    BOOL single_sign_on_ = FALSE;
};

void apply_settings(WinShell& shell) {
    Com<ICoreWebView2Settings> settings;
    // The settings are changed only when they could be fetched; bounds and visibility below are
    // set either way.
    if (SUCCEEDED(shell.web_view->get_Settings(settings.put())) && settings) {
        settings->put_IsScriptEnabled(TRUE);
        settings->put_IsWebMessageEnabled(TRUE);
        settings->put_AreDefaultScriptDialogsEnabled(TRUE);
        settings->put_IsStatusBarEnabled(FALSE);
        settings->put_IsZoomControlEnabled(FALSE);
    }
    shell.controller->put_Bounds(web_view_bounds(shell));
    shell.controller->put_IsVisible(TRUE);
    // Newer controllers: the page's colour behind the page, and dropped files kept from it.
    if (auto c2 = shell.controller.query<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
        c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, GetRValue(page_background),
                                                          GetGValue(page_background),
                                                          GetBValue(page_background)});
    // External drops are turned off only when the main window handles file drops and the
    // controller supports ICoreWebView2Controller4.
    if (shell.main_window().file_drop_handled)
        if (auto c4 =
                shell.controller.query<ICoreWebView2Controller4>(IID_ICoreWebView2Controller4))
            c4->put_AllowExternalDrop(FALSE);
}

// Only the launcher's own page is shown in the window: navigations elsewhere (about:blank too: it
// would leave a borderless window without its bridge and its close button), new windows and
// permission requests are refused (a "_blank" link goes to the system browser through the bridge
// script instead).
void refuse_the_rest(WinShell& shell) {
    // One token serves all three registrations; none is removed, so the handlers stay for the web
    // view's life.
    EventRegistrationToken token;
    shell.web_view->add_NavigationStarting(
        Handler<ICoreWebView2NavigationStartingEventHandler>::make(
            IID_ICoreWebView2NavigationStartingEventHandler,
            [&shell](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                LPWSTR uri = nullptr;
                args->get_Uri(&uri);
                // A navigation outside the shell's origin is cancelled and leaves the listeners in
                // place.
                if (!is_page_address(take_co_string(uri), shell.origin)) {
                    args->put_Cancel(TRUE);
                    return S_OK;
                }
                // Page listeners belong to one document.
                forget_listeners(shell);
                return S_OK;
            })
            .get(),
        &token);
    shell.web_view->add_NewWindowRequested(
        Handler<ICoreWebView2NewWindowRequestedEventHandler>::make(
            IID_ICoreWebView2NewWindowRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                // Marking the request handled without supplying a web view means no new window
                // opens.
                args->put_Handled(TRUE);
                return S_OK;
            })
            .get(),
        &token);
    shell.web_view->add_PermissionRequested(
        Handler<ICoreWebView2PermissionRequestedEventHandler>::make(
            IID_ICoreWebView2PermissionRequestedEventHandler,
            [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                // Every permission request is denied.
                args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
                return S_OK;
            })
            .get(),
        &token);
}

// Runs from the environment's completion callback; the controller is then created asynchronously
// on the main window.
void make_controller(WinShell& shell, const std::function<void()>& ready) {
    HRESULT hr = shell.environment->CreateCoreWebView2Controller(
        shell.window,
        Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::make(
            IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            [&shell, ready](HRESULT result, ICoreWebView2Controller* controller) {
                // The launcher may have ended while the controller was being made; the callback
                // then does nothing.
                if (shell.finished)
                    return S_OK;
                if (FAILED(result) || !controller) {
                    fail_without_runtime(shell, "the WebView2 runtime cannot make a web view: " +
                                                    hresult_text(result));
                    return S_OK;
                }
                // The controller is kept before its web view is asked for, so close_web_view finds
                // it.
                shell.controller = Com<ICoreWebView2Controller>::share(controller);
                if (FAILED(controller->get_CoreWebView2(shell.web_view.put())) || !shell.web_view) {
                    fail_without_runtime(shell, "the WebView2 controller has no web view");
                    return S_OK;
                }
                // Settings, refusals and page files are in place before install_bridge, which
                // calls `ready` only once the bridge is added.
                apply_settings(shell);
                refuse_the_rest(shell);
                serve_page_files(shell);
                // The bridge is in place before the first document starts.
                install_bridge(shell, ready);
                return S_OK;
            })
            .get());
    // A synchronous failure of the call itself gets the same message as a failure reported through
    // the callback.
    if (FAILED(hr))
        fail_without_runtime(shell,
                             "the WebView2 runtime cannot make a web view: " + hresult_text(hr));
}

} // namespace

// Loads the loader by full path from the executable's folder, resolves its three exports, then
// asks which runtime is installed and compares it with the oldest supported one.
std::expected<WebViewLoader, std::string> load_web_view(const std::wstring& exe_folder) {
    WebViewLoader loader;
    const std::wstring path = exe_folder + L"\\WebView2Loader.dll";
    loader.module = LoadLibraryW(path.c_str());
    if (!loader.module)
        return std::unexpected("WebView2Loader.dll cannot be loaded from " + narrow(exe_folder) +
                               ": " + system_message(GetLastError()));
    loader.create_environment = export_of<decltype(loader.create_environment)>(
        loader.module, "CreateCoreWebView2EnvironmentWithOptions");
    loader.browser_version = export_of<decltype(loader.browser_version)>(
        loader.module, "GetAvailableCoreWebView2BrowserVersionString");
    loader.compare_versions =
        export_of<decltype(loader.compare_versions)>(loader.module, "CompareBrowserVersions");
    if (!loader.create_environment || !loader.browser_version || !loader.compare_versions)
        return std::unexpected(std::string("WebView2Loader.dll lacks the loader's functions"));

    LPWSTR version = nullptr;
    // A null browser folder asks about the installed runtime.
    HRESULT hr = loader.browser_version(nullptr, &version);
    if (FAILED(hr) || !version)
        return std::unexpected(std::string("no WebView2 runtime is installed"));
    std::wstring installed = version;
    CoTaskMemFree(version);
    int order = 0;
    if (FAILED(loader.compare_versions(installed.c_str(), oldest_runtime, &order)) || order < 0)
        return std::unexpected("the WebView2 runtime " + narrow(installed) +
                               " is older than the oldest this launcher runs on, " +
                               narrow(oldest_runtime));
    return loader;
}

void fail_without_runtime(WinShell& shell, const std::string& reason) {
    // Only the first reason is kept and shown; later failures during the same shutdown return
    // here.
    if (shell.runtime_failure)
        return;
    shell.runtime_failure = reason;
    // First, so that the reason is on record even while nobody answers the message.
    std::fprintf(stderr, "[launcher] the window needs the Microsoft Edge WebView2 Runtime: %s\n",
                 reason.c_str());
    std::fflush(stderr);
    const std::wstring text =
        widen(shell.context.product_name) +
        L" needs the Microsoft Edge WebView2 Runtime to show its window, and this computer does "
        L"not have it (or has a version that is too old).\n\nInstall the Evergreen WebView2 "
        L"Runtime from Microsoft (https://developer.microsoft.com/microsoft-edge/webview2/), "
        L"then start " +
        widen(shell.context.product_name) + L" again.\n\nDetails: " + widen(reason);
    MessageBoxW(shell.window, text.c_str(), widen(shell.context.product_name).c_str(),
                MB_OK | MB_ICONERROR);
    // finished is set before the window is destroyed, so pending environment and controller
    // callbacks return early; runtime_failure makes run_shell answer 101 whatever code is posted.
    shell.finished = true;
    if (shell.window)
        DestroyWindow(shell.window);
    PostQuitMessage(1);
}

void create_web_view(WinShell& shell, const std::function<void()>& ready) {
    // Never beside the executable, which may be read-only (Program Files).
    auto data = launcher_data_folder();
    if (!data) {
        fail_without_runtime(shell, "the LocalAppData folder cannot be found");
        return;
    }
    const std::filesystem::path user_data = *data / "WebView2";
    std::error_code ec;
    // A failure to create the folder is not checked here.
    std::filesystem::create_directories(user_data, ec);

    Com<ICoreWebView2EnvironmentOptions> options;
    *options.put() = new EnvironmentOptions();
    // A null browser folder selects the installed runtime; creation completes later through the
    // handler.
    HRESULT hr = shell.loader.create_environment(
        nullptr, user_data.wstring().c_str(), options.get(),
        Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::make(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [&shell, ready](HRESULT result, ICoreWebView2Environment* environment) {
                // Same early return as in make_controller: nothing is built once the launcher has
                // ended.
                if (shell.finished)
                    return S_OK;
                if (FAILED(result) || !environment) {
                    fail_without_runtime(shell, "the WebView2 runtime cannot start: " +
                                                    hresult_text(result));
                    return S_OK;
                }
                shell.environment = Com<ICoreWebView2Environment>::share(environment);
                make_controller(shell, ready);
                return S_OK;
            })
            .get());
    if (FAILED(hr))
        fail_without_runtime(shell, "the WebView2 runtime cannot start: " + hresult_text(hr));
}

// Nothing to close without a controller, so a second call returns at once.
void close_web_view(WinShell& shell) {
    if (!shell.controller)
        return;
    // Reset so that a completion from an earlier close is not taken for this one.
    shell.browser_exited = false;
    EventRegistrationToken token{};
    auto environment5 =
        shell.environment.query<ICoreWebView2Environment5>(IID_ICoreWebView2Environment5);
    HANDLE browser = nullptr;
    // Newer runtimes report the browser process's exit as an event; older ones are waited on
    // through a process handle opened before Close, while the web view can still give its process
    // id.
    if (environment5) {
        environment5->add_BrowserProcessExited(
            Handler<ICoreWebView2BrowserProcessExitedEventHandler>::make(
                IID_ICoreWebView2BrowserProcessExitedEventHandler,
                [&shell](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
                    shell.browser_exited = true;
                    return S_OK;
                })
                .get(),
            &token);
    } else if (shell.web_view) {
        // Older runtimes: the browser process itself.
        UINT32 pid = 0;
        if (SUCCEEDED(shell.web_view->get_BrowserProcessId(&pid)) && pid)
            browser = OpenProcess(SYNCHRONIZE, FALSE, pid);
    }
    // Close, then the shell's references are dropped; the environment stays until the wait ends
    // because the event is registered on it.
    shell.controller->Close();
    shell.web_view.reset();
    shell.controller.reset();
    if (environment5) {
        // The event arrives through the message loop, hence a pumping wait of at most 5000 ms; on
        // timeout the close goes on anyway.
        pump_until([&shell] { return shell.browser_exited; }, browser_exit_wait_ms);
        environment5->remove_BrowserProcessExited(token);
    } else if (browser) {
        pump_until([browser] { return WaitForSingleObject(browser, 0) == WAIT_OBJECT_0; },
                   browser_exit_wait_ms);
        CloseHandle(browser);
    }
    // The environment is released last, after any wait.
    shell.environment.reset();
}

// No address before the web view exists or when its source cannot be read.
std::optional<std::string> WinShell::page_address() const {
    if (!web_view)
        return std::nullopt;
    LPWSTR uri = nullptr;
    if (FAILED(web_view->get_Source(&uri)) || !uri)
        return std::nullopt;
    return take_co_string(uri);
}

// Nothing happens before the web view exists; the script's result and status are ignored.
void WinShell::run_script(const std::string& script) {
    if (!web_view)
        return;
    web_view->ExecuteScript(
        widen(script).c_str(),
        Handler<ICoreWebView2ExecuteScriptCompletedHandler>::make(
            IID_ICoreWebView2ExecuteScriptCompletedHandler, [](HRESULT, LPCWSTR) { return S_OK; })
            .get());
}

} // namespace veltrane::shell

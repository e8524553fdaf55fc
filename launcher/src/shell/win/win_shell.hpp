#pragma once
// The Win32 + WebView2 backend of the shell: the core's state with the window, the web view and
// the loop around it, and the functions it is built from; UI thread only. WebView2Loader.dll is
// loaded at run time from the executable's folder (README.md lists every call made into it).

#include "shell/crash_policy.hpp"
#include "shell/shell_state.hpp"
#include "shell/win/com.hpp"

#include <WebView2.h>
#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane::shell {

// The page's background (its --void colour), shown until the page paints.
inline constexpr COLORREF page_background = RGB(5, 7, 12);

// The three exports of the loader.
struct WebViewLoader {
    HMODULE module = nullptr;
    decltype(&CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
    decltype(&GetAvailableCoreWebView2BrowserVersionString) browser_version = nullptr;
    decltype(&CompareBrowserVersions) compare_versions = nullptr;
};

struct WinShell : Shell, PageView {
    HWND window = nullptr;
    HWND messages = nullptr; // message-only window: work posted from other threads
    WebViewLoader loader;
    Com<ICoreWebView2Environment> environment;
    Com<ICoreWebView2Controller> controller;
    Com<ICoreWebView2> web_view;
    bool finished = false;
    int exit_code = 0;
    bool browser_exited = false;
    std::optional<std::string> runtime_failure; // why no web view could be made
    POINT last_press{}; // the last primary press on the page, in screen pixels

    WinShell();
    ~WinShell() override;

    std::optional<std::string> page_address() const override;
    void run_script(const std::string& script) override;
    std::optional<WindowState> window_state() const override;
    void window_action(WindowAction action) override;
    bool begin_move_drag() override;
    void choose_files(const FileChooserRequest& request,
                      std::function<void(std::optional<std::vector<std::string>>)> done) override;
    void show_message(const MessageRequest& request, std::function<void(bool)> done) override;
    std::expected<void, std::string> open_external(const std::string& address) override;
    void secret(SecretOperation operation, const std::string& token,
                std::function<void(SecretResult)> done) override;
    void exit(int code) override;
    [[noreturn]] void restart() override;
};

// Text at the Win32 boundary.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// A string the runtime allocated (CoTaskMemAlloc), taken over and freed.
std::string take_co_string(LPWSTR text);
// The system's message for an error code or HRESULT.
std::string system_message(DWORD code);

// The message-only window that runs posted work; the main window as the context describes it.
HWND create_message_window(WinShell& shell);
HWND create_main_window(WinShell& shell);
void show_main_window(WinShell& shell);
// The client area the web view covers (inside the resize border), in physical pixels.
RECT web_view_bounds(const WinShell& shell);
// Window events for the launcher's listeners.
void notify_window_event(WinShell& shell, WindowEventKind kind);

// Loads the loader from the executable's folder and checks the installed runtime; the failure is
// the reason for the missing-runtime message.
std::expected<WebViewLoader, std::string> load_web_view(const std::wstring& exe_folder);
// Creates the environment and the controller (asynchronously) and sets the web view up: settings,
// the bridge script, page files, refusals; then `ready`. A failure ends the launcher with the
// missing-runtime message.
void create_web_view(WinShell& shell, const std::function<void()>& ready);
// Page files through WebResourceRequested, on the shell's origin.
void serve_page_files(WinShell& shell);
// Page -> native messages and the bridge script.
void install_bridge(WinShell& shell, const std::function<void()>& added);
// Render and browser process failures under the core's crash policy.
void recover_from_crashes(WinShell& shell);
// Closes the controller and waits (bounded) for the browser process to end, so that what the
// page stored is written and the user data folder is free.
void close_web_view(WinShell& shell);

// The reason on standard error, then the missing-runtime message box; then the loop ends and
// run_shell answers exit code 101.
void fail_without_runtime(WinShell& shell, const std::string& reason);
// Runs the loop until `done` or the deadline; false at the deadline.
bool pump_until(const std::function<bool()>& done, DWORD timeout_ms);

} // namespace veltrane::shell

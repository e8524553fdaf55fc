/*
 * Starts the Win32 shell and runs its message loop until the launcher ends. run_shell checks the
 * context, enters a single-threaded COM apartment, builds a WinShell with a message-only window
 * for work posted from other threads, loads the WebView2 loader from the executable's folder, and
 * hands start_shell the steps that create the window and web view, handle crashes, navigate and
 * show. pump_until is a nested loop for code that must wait on the UI thread while messages keep
 * flowing. The finished flag and runtime_failure, set elsewhere, decide when the loop stops and
 * which exit code is answered.
 */
#include "shell/win/win_shell.hpp"

#include "shell/shell_start.hpp"

#include <objbase.h>

#include <algorithm>

namespace veltrane::shell {
namespace {

// The exit code without a web view, as for any other start-up failure; the reason is already on
// standard error.
constexpr int no_runtime_exit = 101;

std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A result equal to the buffer size means the path was truncated, so the buffer doubles
        // (260, 520, ...) and the call repeats; 0 falls back to the current folder.
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L".";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Example: C:\Apps\Launcher\launcher.exe gives C:\Apps\Launcher; a path without a separator
    // gives ".".
    auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

} // namespace

WinShell::WinShell() {
    view = this;
    origin = http_page_origin;
}

// The window goes first, then the web view, controller and environment, the reverse of their
// creation.
WinShell::~WinShell() {
    if (window)
        DestroyWindow(window);
    web_view.reset();
    controller.reset();
    environment.reset();
}

bool pump_until(const std::function<bool()>& done, DWORD timeout_ms) {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    while (!done()) {
        ULONGLONG now = GetTickCount64();
        // Each pass waits at most 50 ms, so `done` is checked again even when no message arrives.
        if (now >= deadline)
            return false;
        // In slices: `done` may wait on something other than a message.
        MsgWaitForMultipleObjectsEx(0, nullptr,
                                    static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)),
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // For the outer loop, which ends on it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return done();
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}

std::expected<int, std::string> run_shell(ShellBuilder builder, AppContext context,
                                          LaunchOptions options) {
    if (context.windows.empty())
        return std::unexpected(std::string("the application context defines no window"));
    if (!context.page_files)
        return std::unexpected(std::string("the application context has no page files"));
    // The web view's objects live in this thread's single-threaded apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(com))
        return std::unexpected("COM cannot start: " + system_message(static_cast<DWORD>(com)));

    auto shell = std::make_shared<WinShell>();
    shell->builder = std::move(builder);
    shell->context = std::move(context);
    shell->options = std::move(options);
    shell->messages = create_message_window(*shell);
    if (!shell->messages)
        return std::unexpected("cannot create a window: " + system_message(GetLastError()));
    // Work from any thread travels as a heap pointer in lParam; if posting fails nobody will
    // receive it, so it is deleted here.
    shell->run_on_main = [messages = shell->messages](std::function<void()> work) {
        auto* job = new std::function<void()>(std::move(work));
        if (!PostMessageW(messages, WM_APP, 0, reinterpret_cast<LPARAM>(job)))
            delete job;
    };
    shell->app = make_app_handle(shell);

    auto loader = load_web_view(executable_folder());
    if (!loader) {
        // A missing loader or a runtime that is too old shows the message and ends with 101 before
        // any window exists.
        fail_without_runtime(*shell, loader.error());
        return no_runtime_exit;
    }
    shell->loader = *loader;

    StartSteps steps;
    // The steps capture the shell by reference; it outlives them because run_shell keeps it until
    // its loop ends.
    steps.create_window = [&shell = *shell] { shell.window = create_main_window(shell); };
    steps.create_web_view = [&shell = *shell](const std::function<void()>& ready) {
        // create_window leaves window null on failure; that is reported here, where the web view
        // would need it.
        if (!shell.window) {
            fail_without_runtime(shell, "the main window cannot be created: " +
                                            system_message(GetLastError()));
            return;
        }
        create_web_view(shell, ready);
    };
    steps.handle_crashes = [&shell = *shell] { recover_from_crashes(shell); };
    steps.load = [&shell = *shell](const std::string& address) {
        shell.web_view->Navigate(widen(address).c_str());
    };
    steps.show = [&shell = *shell] { show_main_window(shell); };
    start_shell(*shell, std::move(steps));

    MSG msg;
    // Ends when a step sets finished, on WM_QUIT (0), or on a GetMessageW error (-1).
    while (!shell->finished && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A runtime failure takes precedence over any exit code set before it.
    if (shell->runtime_failure)
        return no_runtime_exit;
    return shell->exit_code;
}

} // namespace veltrane::shell

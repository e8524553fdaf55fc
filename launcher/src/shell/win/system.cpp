// Text at the Win32 boundary, the system's handler for links, and ending or restarting the
// launcher after the web view has written what the page stored.
#include "shell/win/win_shell.hpp"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

namespace veltrane::shell {

std::wstring widen(std::string_view text) {
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string take_co_string(LPWSTR text) {
    if (!text)
        return {};
    std::string out = narrow(text);
    CoTaskMemFree(text);
    return out;
}

std::string system_message(DWORD code) {
    LPWSTR buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string out = n ? narrow(std::wstring_view(buffer, n)) : "error " + std::to_string(code);
    if (buffer)
        LocalFree(buffer);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out;
}

std::expected<void, std::string> WinShell::open_external(const std::string& address) {
    auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(window, L"open", widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32)
        return {};
    return std::unexpected(system_message(static_cast<DWORD>(GetLastError())));
}

void WinShell::exit(int code) {
    if (finished)
        return;
    exit_code = code;
    close_web_view(*this);
    if (window)
        DestroyWindow(window); // WM_DESTROY ends the loop
    finished = true;
    PostQuitMessage(code);
}

void WinShell::restart() {
    // What the page stored is written first, and the user data folder is free for the new one.
    finished = true;
    close_web_view(*this);
    // The same executable with the same command line; it is not waited for.
    std::wstring self(MAX_PATH, L'\0');
    DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    self.resize(n);
    std::wstring command_line = GetCommandLineW();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (n && CreateProcessW(self.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        std::fprintf(stderr, "[launcher] the launcher cannot start again: %s\n",
                     system_message(GetLastError()).c_str());
    }
    // Worker threads may still run (detached tasks); end without running static destructors
    // under them.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace veltrane::shell

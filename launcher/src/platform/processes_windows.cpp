/*
 * Starts programs through CreateProcessW with a quoted command line and a sorted Unicode
 * environment block. A captured run reads standard output on the calling thread and standard error
 * on a second thread until both pipes end. The running check runs tasklist.exe from the system
 * folder with an image-name filter. UTF-8 strings are widened to UTF-16 before each system call.
 */
#include "platform/files.hpp"
#include "platform/processes.hpp"

#include <cwchar>
#include <map>
#include <windows.h>

namespace veltrane::platform {
namespace {

std::wstring widen(std::string_view s) {
    if (s.empty())
        return {};
    // The first call measures the UTF-16 length, and the second converts into a string of that
    // size.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string last_error_message(DWORD code) {
    return system_message(static_cast<int>(code));
}

// The launcher's environment block with `overrides` set on top. Names compare without regard to
// letter case, as Windows does; the block is sorted by name. A NUL would end an entry early and
// let a value inject further variables, so such a variable is refused, as on Linux.
std::expected<std::wstring, std::string> environment_block(const std::vector<EnvVar>& overrides) {
    for (const auto& var : overrides) {
        if (var.name.empty() || var.name.find('=') != std::string::npos ||
            var.name.find('\0') != std::string::npos || var.value.find('\0') != std::string::npos)
            return std::unexpected("invalid environment variable " + var.name);
    }
    struct Less {
        bool operator()(const std::wstring& a, const std::wstring& b) const {
            return _wcsicmp(a.c_str(), b.c_str()) < 0;
        }
    };
    // Keys compare without regard to case, so an override "Path" replaces a "PATH" entry: the map
    // keeps the existing spelling of the key and takes the new value.
    std::map<std::wstring, std::wstring, Less> vars;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
            std::wstring entry(p);
            auto eq = entry.find(L'=', 1); // entries such as "=C:=C:\" begin with "="
            if (eq != std::wstring::npos)
                vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const auto& var : overrides)
        vars[widen(var.name)] = widen(var.value);
    std::wstring out;
    for (const auto& [name, value] : vars)
        out += name + L"=" + value + L'\0';
    out += L'\0';
    return out;
}

std::wstring quoted_argument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

void drain(HANDLE pipe, std::string& sink) {
    char buf[8192];
    DWORD n = 0;
    // Reads until the pipe ends: once every write end is closed, ReadFile fails or returns no
    // bytes.
    while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0)
        sink.append(buf, n);
}

} // namespace

std::expected<void, std::string> start_program(const std::filesystem::path& program,
                                               const StartOptions& options) {
    std::wstring exe = program.wstring();
    std::wstring command_line = quoted_argument(exe);
    auto env = environment_block(options.env);
    if (!env)
        return std::unexpected(env.error());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | (options.no_console ? CREATE_NO_WINDOW : 0);
    // The path is the application name, so no search is made. It is also the quoted first word of
    // the command line, which the program sees as its own name.
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags,
                        env->data(), nullptr, &si, &pi))
        return std::unexpected(last_error_message(GetLastError()));
    // Closing both handles leaves the program running; the launcher keeps no hold on it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {};
}

std::expected<CapturedRun, std::string> run_captured(const std::string& program,
                                                     const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    if (!CreatePipe(&out_read, &out_write, &sa, 0))
        return std::unexpected(last_error_message(GetLastError()));
    if (!CreatePipe(&err_read, &err_write, &sa, 0)) {
        DWORD code = GetLastError();
        CloseHandle(out_read);
        CloseHandle(out_write);
        return std::unexpected(last_error_message(code));
    }
    // The pipes were created inheritable; the read ends are now excluded, so the child inherits
    // only the write ends and the NUL input.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                 OPEN_EXISTING, 0, nullptr);

    std::wstring command_line = quoted_argument(widen(program));
    for (const auto& a : args)
        command_line += L" " + quoted_argument(widen(a));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = null_in;
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    PROCESS_INFORMATION pi{};
    // With no application name, the first word of the command line is looked up on the search
    // path. Inheritance is on so the standard handles reach the child.
    BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                  CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    // The error is taken at once, before the CloseHandle calls below can change it.
    DWORD start_error = GetLastError();
    // The parent's write ends are closed so reading sees the end once the child closes its copies.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (null_in != INVALID_HANDLE_VALUE)
        CloseHandle(null_in);
    if (!started) {
        CloseHandle(out_read);
        CloseHandle(err_read);
        return std::unexpected(last_error_message(start_error));
    }

    CapturedRun run;
    // Passed by address to the thread; it stays alive because the thread is waited for before this
    // function returns.
    std::pair<HANDLE, std::string*> err_sink{err_read, &run.err};
    // Standard error is read on a thread of its own so that neither pipe can fill up and stall.
    HANDLE err_thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* ctx = static_cast<std::pair<HANDLE, std::string*>*>(p);
            drain(ctx->first, *ctx->second);
            return 0;
        },
        &err_sink, 0, nullptr);
    drain(out_read, run.out);
    // Without a second thread, standard error is read only after standard output ends.
    if (!err_thread)
        drain(err_read, run.err);
    if (err_thread) {
        WaitForSingleObject(err_thread, INFINITE);
        CloseHandle(err_thread);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    run.exit_status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(out_read);
    CloseHandle(err_read);
    return run;
}

namespace {

// tasklist.exe in the system folder, named in full: a bare name would be looked for in the
// launcher's own folder and the current folder first.
std::string system_task_list() {
    wchar_t dir[MAX_PATH];
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    // A zero result means failure, and a result of MAX_PATH or more means the buffer is too small.
    // Both give an empty path, which makes image_running answer false.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::wstring path = std::wstring(dir, n) + L"\\tasklist.exe";
    // The path is converted to UTF-8 because run_captured takes UTF-8 and widens it again.
    int size = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr,
                                   0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

} // namespace

bool image_running(std::string_view image_name) {
    std::string task_list = system_task_list();
    if (task_list.empty())
        return false;
    std::string filter = "IMAGENAME eq " + std::string(image_name);
    // /FI filters the list by image name and /NH drops the header line. The filter contains
    // spaces, so quoted_argument quotes it. A failed run gives false.
    auto run = run_captured(task_list, {"/FI", filter, "/NH"});
    return run && task_list_names(run->out, image_name);
}

} // namespace veltrane::platform

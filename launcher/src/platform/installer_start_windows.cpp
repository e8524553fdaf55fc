#include "platform/installer_start.hpp"

#include "platform/files.hpp"

#include <windows.h>

namespace veltrane::platform {
namespace {

bool ends_with_msi(const std::wstring& name) {
    if (name.size() < 4)
        return false;
    auto tail = name.substr(name.size() - 4);
    for (auto& c : tail)
        c = static_cast<wchar_t>(towlower(c));
    return tail == L".msi";
}

} // namespace

// An .exe installer runs as it is; an .msi package goes to the system's msiexec with progress
// shown and no questions asked. The installer inherits no handle and gets no console.
std::expected<void, std::string> start_installer(const std::filesystem::path& program) {
    std::wstring path = program.wstring();
    std::wstring application;
    std::wstring command_line;
    if (ends_with_msi(path)) {
        wchar_t system_dir[MAX_PATH];
        UINT n = GetSystemDirectoryW(system_dir, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return std::unexpected(platform::system_message(static_cast<int>(GetLastError())));
        application = std::wstring(system_dir, n) + L"\\msiexec.exe";
        command_line = L"\"" + application + L"\" /i \"" + path + L"\" /passive";
    } else {
        application = path;
        command_line = L"\"" + path + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &process))
        return std::unexpected(platform::system_message(static_cast<int>(GetLastError())));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

} // namespace veltrane::platform

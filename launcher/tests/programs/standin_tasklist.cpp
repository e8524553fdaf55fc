// A stand-in for the system's task list on test machines whose own tasklist.exe lists nothing (as
// under wine): it answers "tasklist /FI "IMAGENAME eq <name>" /NH" from the system's process
// snapshot, one line per match in the task list's columns, or its "INFO:" line when none matches.

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    std::wstring wanted;
    bool header = true;
    for (int i = 1; i < argc; ++i) {
        std::wstring arg = argv[i];
        if (_wcsicmp(arg.c_str(), L"/NH") == 0)
            header = false;
        else if (_wcsicmp(arg.c_str(), L"/FI") == 0 && i + 1 < argc) {
            std::wstring filter = argv[++i];
            constexpr std::wstring_view prefix = L"IMAGENAME eq ";
            if (filter.size() >= prefix.size() &&
                _wcsnicmp(filter.c_str(), prefix.data(), prefix.size()) == 0)
                wanted = filter.substr(prefix.size());
        }
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 1;
    std::vector<std::string> lines;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snapshot, &entry); ok; ok = Process32NextW(snapshot, &entry)) {
        if (!wanted.empty() && _wcsicmp(entry.szExeFile, wanted.c_str()) != 0)
            continue;
        char name[MAX_PATH * 4];
        int n = WideCharToMultiByte(CP_UTF8, 0, entry.szExeFile, -1, name, sizeof name, nullptr,
                                    nullptr);
        if (n <= 0)
            continue;
        char line[MAX_PATH * 4 + 80];
        std::snprintf(line, sizeof line, "%-25s %8lu Console                    1      1,024 K",
                      name, static_cast<unsigned long>(entry.th32ProcessID));
        lines.push_back(line);
    }
    CloseHandle(snapshot);
    if (lines.empty()) {
        std::printf("INFO: No tasks are running which match the specified criteria.\r\n");
        return 0;
    }
    if (header)
        std::printf("\r\nImage Name                     PID Session Name        Session#    Mem "
                    "Usage\r\n========================= ======== ================ =========== "
                    "============\r\n");
    for (const auto& l : lines)
        std::printf("%s\r\n", l.c_str());
    return 0;
}

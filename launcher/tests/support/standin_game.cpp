#include "support/standin_game.hpp"

#include "platform/files.hpp"

#include <algorithm>
#include <thread>
#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace veltrane::test {
namespace fs = std::filesystem;

fs::path place_standin(const fs::path& dir, const std::string& name) {
    fs::create_directories(dir);
    fs::path target = dir / name;
    fs::copy_file(STANDIN_GAME_PATH, target, fs::copy_options::overwrite_existing);
    return target;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the deadline, so one that already holds returns true at
    // once, even with a zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<StandinRecord> StandinWatch::records() const {
    std::vector<StandinRecord> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
        auto file = entry.path().filename().string();
        // rfind takes the last dash, so "my-game.exe-17.record" gives the name "my-game.exe", and
        // stoi reads "17.record" as 17, stopping at the dot.
        auto dash = file.rfind('-');
        if (!file.ends_with(".record") || dash == std::string::npos)
            continue;
        auto text = platform::read_file(entry.path());
        if (!text)
            continue;
        StandinRecord r;
        r.name = file.substr(0, dash);
        r.pid = std::stoi(file.substr(dash + 1));
        std::size_t pos = 0;
        while (pos < text->size()) {
            auto end = text->find('\0', pos);
            std::string item = text->substr(pos, end - pos);
            // A last item without a trailing zero is still read; end is then npos and the loop
            // stops.
            pos = end == std::string::npos ? text->size() : end + 1;
            if (item.starts_with("argc="))
                r.argc = std::stoi(item.substr(5));
            else if (item.starts_with("cwd="))
                r.cwd = item.substr(4);
            else if (item.starts_with("env:")) {
                auto eq = item.find('=');
                // For example, the item "env:PATH=/bin" stores env["PATH"] = "/bin".
                r.env[item.substr(4, eq - 4)] = item.substr(eq + 1);
            }
        }
        out.push_back(std::move(r));
    }
    std::ranges::sort(out, {}, &StandinRecord::pid);
    return out;
}

std::vector<StandinRecord> StandinWatch::wait_for(std::size_t count) const {
    // The result of wait_until is ignored, so after the limit whatever records exist are returned,
    // possibly fewer than count.
    wait_until([&] { return records().size() >= count; });
    return records();
}

void StandinWatch::kill_all() const {
    for (const auto& r : records()) {
#ifdef _WIN32
        HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                     static_cast<DWORD>(r.pid));
        if (!process)
            continue;
        wchar_t image[MAX_PATH];
        DWORD size = MAX_PATH;
        // Comparing the image's file name with the recorded name leaves alone a reused pid that
        // now runs another program.
        if (QueryFullProcessImageNameW(process, 0, image, &size) &&
            fs::path(std::wstring(image, size)).filename() == fs::path(r.name))
            TerminateProcess(process, 1);
        CloseHandle(process);
#else
        std::error_code ec;
        auto exe = fs::read_symlink("/proc/" + std::to_string(r.pid) + "/exe", ec);
        if (!ec && exe.filename() == r.name)
            ::kill(r.pid, SIGKILL);
#endif
    }
}

std::string folder_start_error(const fs::path& folder) {
#ifdef _WIN32
    std::wstring command_line = L"\"" + folder.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(folder.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &info)) {
        // If the folder did start, the process is ended at once and "<started>" is returned
        // instead of an error text.
        TerminateProcess(info.hProcess, 1);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return "<started>";
    }
    return platform::system_message(static_cast<int>(GetLastError()));
#else
    (void)folder;
    return "Permission denied";
#endif
}

StandinWatch::~StandinWatch() {
    kill_all();
}

} // namespace veltrane::test

// A stand-in for the game and the uninstaller. It writes what it was started with (arguments,
// current folder, environment) to "<own name>-<pid>.record" beside itself, NUL-separated entries,
// written under a temporary name first so that a reader never sees half a record. Named
// uninstall.exe it then ends at once; under any other name it stays up like a running game until
// it is killed (at most 20 s).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
extern char** environ;
#endif

namespace {

#ifdef _WIN32
std::string utf8(std::wstring_view wide) {
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::filesystem::path own_path() {
    wchar_t buf[32768];
    DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
    return std::filesystem::path(std::wstring(buf, n));
}

int own_pid() {
    return static_cast<int>(GetCurrentProcessId());
}

std::vector<std::string> environment() {
    std::vector<std::string> out;
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1)
        if (*p != L'=') // the hidden per-drive folders "=C:=C:\\..."
            out.push_back(utf8(p));
    FreeEnvironmentStringsW(block);
    return out;
}

std::string text_of(const std::filesystem::path& p) {
    return utf8(p.native());
}
#else
std::filesystem::path own_path() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

int own_pid() {
    return static_cast<int>(::getpid());
}

std::vector<std::string> environment() {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e)
        out.emplace_back(*e);
    return out;
}

std::string text_of(const std::filesystem::path& p) {
    return p.string();
}
#endif

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path self = own_path();
    std::string name = text_of(self.filename());
    // Appended piece by piece: GCC 12 warns (-Wrestrict) on a literal before a string in Release.
    fs::path record = self.parent_path() / self.filename();
    record += "-";
    record += std::to_string(own_pid());
    record += ".record";
    fs::path partial = record;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << "argc=" << argc << '\0';
        out << "cwd=" << text_of(fs::current_path()) << '\0';
        for (const auto& e : environment())
            out << "env:" << e << '\0';
        (void)argv;
    }
    fs::rename(partial, record);
    if (name != "uninstall.exe")
        std::this_thread::sleep_for(std::chrono::seconds(20));
    return 0;
}

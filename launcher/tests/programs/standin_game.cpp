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
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path self = fs::read_symlink("/proc/self/exe");
    std::string name = self.filename().string();
    fs::path record = self.parent_path() / (name + "-" + std::to_string(::getpid()) + ".record");
    fs::path partial = record;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << "argc=" << argc << '\0';
        out << "cwd=" << fs::current_path().string() << '\0';
        for (char** e = environ; *e; ++e)
            out << "env:" << *e << '\0';
        (void)argv;
    }
    fs::rename(partial, record);
    if (name != "uninstall.exe")
        std::this_thread::sleep_for(std::chrono::seconds(20));
    return 0;
}

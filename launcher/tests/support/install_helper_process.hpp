#pragma once
// The install helper program (test_programs/updates_install_helper) as a second launcher process:
// one download_update of the stable channel into a folder, with this process's environment.
// POSIX only.

#ifndef _WIN32
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace veltrane::test {

// Starts it with its output to /dev/null; -1 when it cannot be started.
inline pid_t start_install_helper(const std::string& cdn, const std::filesystem::path& install) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string path = UPDATES_INSTALL_HELPER_PATH;
    std::string dir = install.string();
    std::string channel = "stable";
    char* argv[] = {path.data(), const_cast<char*>(cdn.c_str()), dir.data(), channel.data(),
                    nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the process to end: its exit code, or -1 when a signal ended it.
inline int wait_for_exit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace veltrane::test
#endif

/*
 * Starts test child processes with fork and execv, optionally piping their standard error back,
 * and reaps them. wait_for drains that pipe while polling for exit against a deadline, and
 * stop_process escalates from SIGTERM to SIGKILL. The ChildProcess from start_process holds the
 * pipe's read end until wait_for closes it. command_line and processes_with_argument scan /proc to
 * find processes by an exact argument.
 */
#include "child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace veltrane::test {

ChildProcess start_process(const std::vector<std::string>& argv, const EnvChanges& env,
                           bool capture_stderr) {
    int pipe_fds[2] = {-1, -1};
    // O_CLOEXEC closes both original pipe ends in the child at exec. Only the copy that dup2 makes
    // on fd 2, which does not carry the flag, stays open.
    if (capture_stderr && pipe2(pipe_fds, O_CLOEXEC) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        // The changes are made after fork, so only the child's environment is touched.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        if (capture_stderr)
            dup2(pipe_fds[1], STDERR_FILENO);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search, so argv[0] must be a path to the program. If exec fails, the
        // child leaves with 127 through _exit, skipping the atexit handlers and buffered output
        // copied from the parent.
        execv(args[0], args.data());
        _exit(127);
    }
    ChildProcess child{pid, -1};
    if (capture_stderr) {
        // The parent drops its write end so that reads see end-of-file once the child's side is
        // closed.
        close(pipe_fds[1]);
        child.stderr_fd = pipe_fds[0];
    }
    return child;
}

Finished wait_for(ChildProcess& child, std::chrono::milliseconds timeout) {
    Finished f;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    bool ended = false;
    while (!ended) {
        if (child.stderr_fd >= 0) {
            pollfd p{child.stderr_fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char buf[4096];
                ssize_t n = read(child.stderr_fd, buf, sizeof buf);
                if (n > 0)
                    f.stderr_text.append(buf, static_cast<std::size_t>(n));
                else if (n == 0) {
                    close(child.stderr_fd);
                    child.stderr_fd = -1;
                }
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ended = waitpid(child.pid, &status, WNOHANG) == child.pid;
        // On timeout the child is killed and reaped, and exit_code stays -1.
        if (!ended && std::chrono::steady_clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            if (child.stderr_fd >= 0)
                close(child.stderr_fd);
            child.stderr_fd = -1;
            return f;
        }
    }
    if (child.stderr_fd >= 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(child.stderr_fd, buf, sizeof buf)) > 0)
            f.stderr_text.append(buf, static_cast<std::size_t>(n));
        close(child.stderr_fd);
        child.stderr_fd = -1;
    }
    // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
    f.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return f;
}

void stop_process(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        // Up to 100 checks, 50 ms apart, about 5 seconds in all. The loop ends when the process is
        // reaped as a child, or, for a process that is not a child, when kill(pid, 0) reports that
        // it no longer exists.
        if (waitpid(pid, nullptr, WNOHANG) == pid || (kill(pid, 0) != 0 && errno == ESRCH))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::vector<std::string> command_line(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> out;
    std::string arg;
    while (std::getline(in, arg, '\0'))
        out.push_back(arg);
    return out;
}

std::vector<pid_t> processes_with_argument(const std::string& token) {
    std::vector<pid_t> out;
    DIR* proc = opendir("/proc");
    if (!proc)
        return out;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only all-digit names are process entries, and this process is skipped.
        if (!end || *end != '\0' || pid <= 0 || pid == getpid())
            continue;
        for (const auto& a : command_line(static_cast<pid_t>(pid)))
            if (a == token)
                out.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return out;
}

} // namespace veltrane::test

#include "platform/installer_start.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veltrane::platform {

std::expected<void, std::string> start_installer(const std::filesystem::path& program) {
    if (::chmod(program.c_str(), 0700) != 0)
        return std::unexpected(platform::system_message(errno));
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::unexpected(platform::system_message(errno));
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    // Fork twice so that the installer is nobody's child here and leaves no zombie behind. Only
    // async-signal-safe calls happen between fork and exec; an exec failure comes back through
    // the close-on-exec pipe, whose end of file means the program started.
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) {
            int e = errno;
            if (grandchild < 0)
                (void)!::write(report[1], &e, sizeof e);
            ::_exit(grandchild < 0 ? 1 : 0);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (null_fd >= 0)
            ::dup2(null_fd, STDIN_FILENO);
        ::execve(path.c_str(), argv, environ);
        int e = errno;
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    int fork_error = errno;
    ::close(report[1]);
    if (null_fd >= 0)
        ::close(null_fd);
    if (child < 0) {
        ::close(report[0]);
        return std::unexpected(platform::system_message(fork_error));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int child_error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n > 0)
        return std::unexpected(platform::system_message(child_error));
    return {};
}

} // namespace veltrane::platform

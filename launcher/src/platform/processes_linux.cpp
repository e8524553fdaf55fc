/*
 * Starts programs with posix_spawn, leaving them running and having a helper thread reap them.
 * Other programs run with their output and error read through two pipes until both close. A
 * running image is found by scanning the numeric entries of /proc. Environments are copied from
 * environ with overrides applied, and argument lists are built as null-terminated pointer arrays
 * into strings the caller keeps alive.
 */
#include "platform/files.hpp"
#include "platform/processes.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace veltrane::platform {
namespace {

bool holds_nul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// The launcher's environment with `overrides` set on top, in order, as "NAME=value" entries.
std::expected<std::vector<std::string>, std::string>
merged_environment(const std::vector<EnvVar>& overrides) {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e)
        entries.emplace_back(*e);
    for (const auto& var : overrides) {
        if (var.name.empty() || var.name.find('=') != std::string::npos || holds_nul(var.name) ||
            holds_nul(var.value))
            return std::unexpected("invalid environment variable " + var.name);
        // The prefix includes "=", so overriding HOME removes "HOME=/home/u" but not "HOMEDIR=/x".
        // A later override of the same name replaces an earlier one.
        std::string prefix = var.name + "=";
        std::erase_if(entries, [&](const std::string& s) { return s.starts_with(prefix); });
        entries.push_back(prefix + var.value);
    }
    return entries;
}

// The pointers aim into `strings`, which must outlive the result and stay unchanged. The trailing
// null ends the list, as the spawn calls expect.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Collects the exit status of a started program once it ends, so that no finished child lingers
// as a zombie; the launcher itself never waits for it. Without a thread for it (the system refuses
// one) the program runs all the same, and its status waits for the launcher's end.
void reap_when_done(pid_t pid) {
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) { // NOLINT(bugprone-empty-catch): see above
    }
}

// These holders destroy the spawn file actions and attributes on every return path.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attr;
    SpawnAttributes() { posix_spawnattr_init(&attr); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
};

// Closes its descriptor once: reset marks it -1, so the destructor does not close it again.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// The image name of a process: the file name of its executable, or, when that link cannot be
// read (another user's process), of the first word of its command line.
std::string image_name_of(const std::string& pid_dir) {
    char buf[4096];
    // readlink returns the length and appends no NUL. A deleted or replaced executable reads with
    // a " (deleted)" suffix, which is cut off here.
    ssize_t n = ::readlink((pid_dir + "/exe").c_str(), buf, sizeof buf - 1);
    std::string path;
    if (n > 0) {
        path.assign(buf, static_cast<std::size_t>(n));
        constexpr std::string_view deleted = " (deleted)";
        if (path.ends_with(deleted))
            path.resize(path.size() - deleted.size());
    } else {
        auto cmdline = read_file(pid_dir + "/cmdline");
        if (!cmdline)
            return {};
        // cmdline holds the arguments separated by NULs, so the text before the first NUL is the
        // first word.
        path = cmdline->substr(0, cmdline->find('\0'));
    }
    auto slash = path.rfind('/');
    // E.g. "/usr/bin/foo" gives "foo"; a path without "/" is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::expected<void, std::string> start_program(const std::filesystem::path& program,
                                               const StartOptions& options) {
    auto env = merged_environment(options.env);
    if (!env)
        return std::unexpected(env.error());
    auto envp = pointers(*env);
    std::string path = program.string();
    std::vector<std::string> args{path};
    auto argv = pointers(args);

    SpawnAttributes attributes;
    if (options.no_console)
        posix_spawnattr_setflags(&attributes.attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawn, not posix_spawnp, so `program` is used as given and not looked up; it is also
    // argv[0].
    int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes.attr, argv.data(), envp.data());
    if (rc != 0)
        return std::unexpected(system_message(rc));
    reap_when_done(pid);
    return {};
}

std::expected<CapturedRun, std::string> run_captured(const std::string& program,
                                                     const std::vector<std::string>& args) {
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        return std::unexpected(system_message(errno));
    Fd out_read{out_pipe[0]}, out_write{out_pipe[1]};
    if (::pipe2(err_pipe, O_CLOEXEC) != 0)
        return std::unexpected(system_message(errno));
    Fd err_read{err_pipe[0]}, err_write{err_pipe[1]};

    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
    // Both pipes close on exec. The dup2 copies on 1 and 2 do not carry that flag, so only they
    // reach the child.
    posix_spawn_file_actions_adddup2(&files.actions, out_write.fd, 1);
    posix_spawn_file_actions_adddup2(&files.actions, err_write.fd, 2);
    std::vector<std::string> argv_strings{program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    auto argv = pointers(argv_strings);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), &files.actions, nullptr, argv.data(), environ);
    if (rc != 0)
        return std::unexpected(system_message(rc));
    // The parent's write ends are closed so each read end reports end of file once the program
    // closes its copies; otherwise the loop below would never end.
    out_write.reset();
    err_write.reset();

    CapturedRun run;
    // Both pipes are read as data arrives, so the program never blocks on one full pipe while the
    // launcher waits on the other.
    pollfd fds[2] = {{out_read.fd, POLLIN, 0}, {err_read.fd, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[8192];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1; // closed by the program (or unreadable): stop polling it
                --open_count;
            }
        }
    }

    int status = 0;
    // The wait comes only after both streams close. A poll failure other than EINTR ends reading
    // early, but the wait still runs.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::unexpected(system_message(errno));
    }
    // A program ended by a signal gives -1.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool image_running(std::string_view image_name) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        dirent* entry = ::readdir(proc);
        if (!entry)
            break;
        const char* name = entry->d_name;
        // Only names made all of digits and not starting with 0, which are the process entries,
        // are examined. E.g. "1234" is checked, while "self" and "012" are skipped.
        if (*name < '1' || *name > '9' || std::strspn(name, "0123456789") != std::strlen(name))
            continue;
        found = image_name_of(std::string("/proc/") + name) == image_name;
    }
    ::closedir(proc);
    return found;
}

} // namespace veltrane::platform

#pragma once
// Child processes for the process-level tests: started with a changed environment, their standard
// error captured, waited for with a time limit.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace veltrane::test {

struct ChildProcess {
    pid_t pid = -1;
    int stderr_fd = -1; // read end; -1 when not captured
};

// Environment changes: a value sets the variable, none removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

ChildProcess start_process(const std::vector<std::string>& argv, const EnvChanges& env,
                           bool capture_stderr);

struct Finished {
    int exit_code = -1; // -1 when it did not end on its own in time (it is then killed)
    std::string stderr_text;
};

// Waits for the child; kills it (SIGKILL) when the time is up.
Finished wait_for(ChildProcess& child, std::chrono::milliseconds timeout);

// Asks a process to end (SIGTERM, then SIGKILL) and reaps it when it is this process's child.
void stop_process(pid_t pid);

// The processes whose command line holds `token` as one of its arguments.
std::vector<pid_t> processes_with_argument(const std::string& token);
std::vector<std::string> command_line(pid_t pid);

} // namespace veltrane::test

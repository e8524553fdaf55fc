#pragma once
// Processes: starting a program without waiting for it, running one and reading its output, and
// asking whether a program of a given image name runs.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::platform {

struct EnvVar {
    std::string name;
    std::string value;
};

struct StartOptions {
    // Set on top of the launcher's own environment, in this order; the rest is inherited whole.
    std::vector<EnvVar> env;
    // Windows: CREATE_NO_WINDOW. Linux: a session of its own, away from the launcher's terminal.
    bool no_console = false;
};

// Starts `program` with no arguments, in the launcher's current folder and with its standard
// streams, and does not wait for it: the program runs on after the launcher ends. Fails with the
// system's message when the program cannot be started.
std::expected<void, std::string> start_program(const std::filesystem::path& program,
                                               const StartOptions& options);

struct CapturedRun {
    int exit_status = 0; // the program's exit code; -1 when it did not end normally
    std::string out;
    std::string err;
};

// Runs `program` (looked up on the search path when it names no folder) with `args`, standard input
// empty, standard output and error captured, without a console window, and waits for its end.
std::expected<CapturedRun, std::string> run_captured(const std::string& program,
                                                     const std::vector<std::string>& args);

// Whether any process whose image (executable file) name is exactly `image_name` runs, wherever it
// was started from. False when the system cannot be asked.
bool image_running(std::string_view image_name);

// Whether the output of the Windows task list, decoded as UTF-8 with invalid sequences replaced,
// names `image_name` (exact letter case).
bool task_list_names(std::string_view output, std::string_view image_name);

} // namespace veltrane::platform

// The launcher's entry point: registers the shell's services and the launcher's hooks, builds the
// application context on its own thread, then runs the shell's event loop on the main thread.

#include "context/app_context.hpp"
#include "main/command_table.hpp"
#include "main/shell_hooks.hpp"
#include "platform/own_thread.hpp"
#include "runtime/tasks.hpp"
#include "shell/run_shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

constexpr int startup_failure = 101;
// The stack of the thread that builds the application context.
constexpr std::size_t context_thread_stack_bytes = std::size_t{8} * 1024 * 1024;

[[noreturn]] void end_process(int code) {
    // Worker threads may still run (detached tasks); end without running static destructors
    // under them.
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv) {
    using namespace veltrane;

    shell::ShellBuilder builder;
    builder.services = {shell::Service::link_opener, shell::Service::updater, shell::Service::store,
                        shell::Service::dialogs};
    builder.command_handler = dispatch_command;
    builder.window_event_listeners.push_back(handle_window_event);
    builder.setup = setup_app;

    std::optional<AppContext> context;
    bool build_failed = false;
    auto started = platform::run_on_own_thread(
        context_thread_stack_bytes, "create-context",
        [&context, &build_failed, assets = embedded_page_assets()]() mutable {
            try {
                context = build_app_context(std::move(assets));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "[launcher] %s\n", e.what());
                build_failed = true;
            } catch (...) {
                build_failed = true;
            }
        });
    if (!started) {
        std::fprintf(stderr, "[launcher] unable to create thread with 8MiB stack: %s\n",
                     started.error().c_str());
        end_process(startup_failure);
    }
    if (build_failed || !context) {
        std::fputs("[launcher] the application context failed during its creation\n", stderr);
        end_process(startup_failure);
    }

    // The worker each pool keeps: from here on a queued task always has a thread to wait for.
    if (auto pools = runtime::start(); !pools) {
        std::fprintf(stderr, "[launcher] unable to start the worker threads: %s\n",
                     pools.error().c_str());
        end_process(startup_failure);
    }

    std::vector<std::string> args(argv + 1, argv + argc);
    auto code = shell::run_shell(std::move(builder), std::move(*context),
                                 shell::launch_options_from_args(std::move(args)));
    if (!code) {
        std::fprintf(stderr, "[launcher] error while running the launcher: %s\n",
                     code.error().c_str());
        end_process(startup_failure);
    }
    end_process(*code);
}

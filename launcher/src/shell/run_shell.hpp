#pragma once
// The application shell as the start-up code sees it: a configuration of services and hooks, the
// application context, and the event loop. No GTK or WebKit type appears here.

#include "context/app_context.hpp"
#include "dispatch/app_handle.hpp"
#include "dispatch/page_call.hpp"
#include "shell/window_event.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::shell {

// The services the launcher registers; the shell's core services (app, event, window, ...) are
// always there.
enum class Service { link_opener, updater, store, dialogs };

using CommandHandler = std::function<bool(PageCall)>;
using WindowEventListener = std::function<void(std::string_view window_label, const WindowEvent&)>;
using SetupHook = std::function<std::expected<void, std::string>(std::shared_ptr<const AppHandle>)>;

struct ShellBuilder {
    std::vector<Service> services; // in registration order
    // Handles every page call whose name does not begin with "plugin:"; false = not handled.
    CommandHandler command_handler = [](const PageCall&) { return false; };
    std::vector<WindowEventListener> window_event_listeners;
    SetupHook setup =
        [](const std::shared_ptr<const AppHandle>&) -> std::expected<void, std::string> {
        return {};
    };
};

struct LaunchOptions {
    std::vector<std::string> args; // the process's arguments, the program path not included
    bool automation = false;       // "--automation": let WebKitWebDriver drive the window
};

// Reads the shell's own start flags from the arguments.
LaunchOptions launch_options_from_args(std::vector<std::string> args);

// Builds the shell, runs the event loop on the calling (main) thread and returns the exit code
// once the loop has ended; fails when the shell cannot be set up (no display, for one).
std::expected<int, std::string> run_shell(ShellBuilder builder, AppContext context,
                                          LaunchOptions options);

} // namespace veltrane::shell

/*
 * Builds the GTK shell, queues its start and runs the GLib main loop until the window is gone or
 * an exit is requested. build_shell checks the context, initialises GTK and fills a shared
 * GtkShell with the builder, context and options. It then creates the web context, page scheme,
 * optional automation hook, content manager and bridge, and app handle, and queues on_ready as a
 * high-priority idle source. on_ready hands start_shell closures that create the window and web
 * view, load an address and show the window. run_shell creates the loop only after building, then
 * lets close_web_data finish the page's writes before returning the exit code.
 */
#include "shell/gtk/gtk_shell.hpp"

#include "shell/gtk/launcher_scheme.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/web_data.hpp"
#include "shell/shell_start.hpp"

#include <cstdlib>
#include <fmt/format.h>

namespace veltrane::shell {
namespace {

// When the loop is ready: the core's start order, once.
gboolean on_ready(gpointer data) {
    // The pointer comes from build_shell's shell.get(); run_shell holds the shared pointer for the
    // whole loop run, so it stays valid here.
    auto& shell = *static_cast<GtkShell*>(data);
    // Runs at most once, and creates nothing when an exit was already requested before the loop
    // first iterated.
    if (shell.ready || shell.finished)
        return G_SOURCE_REMOVE;
    shell.ready = true;
    StartSteps steps;
    // Every closure captures the shell by reference, so start_shell may only call them while the
    // shell is alive.
    steps.create_window = [&shell] { shell.window = create_main_window(shell); };
    steps.create_web_view = [&shell](const std::function<void()>& ready) {
        // shell.web_view is assigned first because track_pointer and install_script_dialogs read
        // it from the shell.
        shell.web_view = create_main_web_view(shell);
        track_pointer(shell);
        install_script_dialogs(shell);
        // The minimum belongs to the page area: the window's own decoration comes on top of it.
        gtk_widget_set_size_request(GTK_WIDGET(shell.web_view), shell.main_window().min_width,
                                    shell.main_window().min_height);
        // The view is only placed in the window here; `ready` is called after that, so whatever
        // follows sees a finished view.
        gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.web_view));
        ready();
    };
    steps.handle_crashes = [&shell] { recover_from_crashes(shell); };
    steps.load = [&shell](const std::string& address) {
        webkit_web_view_load_uri(shell.web_view, address.c_str());
    };
    steps.show = [&shell] {
        gtk_widget_show_all(shell.window);
        // A visible window is raised and given focus only when the definition asks for focus.
        if (shell.main_window().focused)
            gtk_window_present(GTK_WINDOW(shell.window));
    };
    start_shell(shell, std::move(steps));
    // Returning G_SOURCE_REMOVE makes the idle source fire a single time.
    return G_SOURCE_REMOVE;
}

} // namespace

// The shell serves as its own view and installs the GTK main-thread runner for the core.
GtkShell::GtkShell() {
    view = this;
    Shell::run_on_main = shell::run_on_main;
}

// The window is destroyed before the objects it uses are released, and handlers connected with
// this shell as data are removed first so none fires into a half-destroyed shell. After
// close_web_data the context and manager are already null and are skipped.
GtkShell::~GtkShell() {
    if (window)
        gtk_widget_destroy(window);
    if (web_context)
        g_signal_handlers_disconnect_by_data(web_context, this);
    if (content_manager)
        g_signal_handlers_disconnect_by_data(content_manager, this);
    g_clear_object(&content_manager);
    g_clear_object(&web_context);
    if (loop)
        g_main_loop_unref(loop);
}

std::expected<std::shared_ptr<GtkShell>, std::string>
build_shell(ShellBuilder builder, AppContext context, LaunchOptions options) {
    if (context.windows.empty())
        return std::unexpected(std::string("the application context defines no window"));
    if (!context.page_files)
        return std::unexpected(std::string("the application context has no page files"));
    // No arguments are parsed; a failure means no display could be opened, and the display name is
    // reported when one was given.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = gdk_get_display_arg_name();
        return std::unexpected(
            fmt::format("cannot open the display {}", display ? display : "(none given)"));
    }

    // make_app_handle receives the shared pointer itself, not the raw one.
    auto shell = std::make_shared<GtkShell>();
    shell->builder = std::move(builder);
    shell->context = std::move(context);
    shell->options = std::move(options);
    if (const char* probe = std::getenv("VELTRANE_STARTUP_PROBE"))
        shell->startup_probe = probe;

    // Without an application data folder the context's data lives in memory only.
    shell->web_context = make_web_context(app_data_folder(shell->context.identifier));
    register_page_scheme(*shell);
    if (shell->options.automation)
        allow_automation(*shell);
    shell->content_manager = webkit_user_content_manager_new();
    install_bridge(*shell);
    shell->app = make_app_handle(shell);
    // G_PRIORITY_HIGH_IDLE puts on_ready ahead of default-priority idle work on the loop's first
    // pass; no destroy notify is given because the shell is not owned by the source.
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_ready, shell.get(), nullptr);
    return shell;
}

std::expected<int, std::string> run_shell(ShellBuilder builder, AppContext context,
                                          LaunchOptions options) {
    auto shell = build_shell(std::move(builder), std::move(context), std::move(options));
    if (!shell)
        return std::unexpected(shell.error());
    (*shell)->loop = g_main_loop_new(nullptr, FALSE);
    // Skips the loop when an exit was requested before it could start.
    if (!(*shell)->finished)
        g_main_loop_run((*shell)->loop);
    // Waits up to web_data_close_limit (3000 ms) for WebKit's network process to write what the
    // page stored.
    close_web_data(**shell);
    // The code request_exit stored, or the field's default when the window simply closed.
    return (*shell)->exit_code;
}

} // namespace veltrane::shell

// Ending the launcher, and starting it again.
#include "platform/files.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/web_data.hpp"

#include <cstdio>
#include <cstdlib>

namespace veltrane::shell {

void request_exit(GtkShell& shell, int code) {
    shell.exit_code = code;
    if (shell.window)
        gtk_widget_destroy(shell.window); // on_destroy ends the loop
    shell.finished = true;
    if (shell.loop)
        g_main_loop_quit(shell.loop);
}

void restart_process(GtkShell& shell) {
    // What the page stored is written first: the new instance reads it at its start.
    shell.finished = true;
    close_web_data(shell);
    // The new instance runs the same executable with the same arguments; it is not waited for.
    if (auto self = platform::own_executable_path()) {
        std::vector<std::string> args{self->string()};
        args.insert(args.end(), shell.options.args.begin(), shell.options.args.end());
        std::vector<char*> argv;
        argv.reserve(args.size() + 1);
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                      nullptr);
    }
    // Worker threads may still run (detached tasks); end without running static destructors
    // under them.
    std::fflush(nullptr);
    std::_Exit(0);
}

void GtkShell::exit(int code) {
    request_exit(*this, code);
}

void GtkShell::restart() {
    restart_process(*this);
}

} // namespace veltrane::shell

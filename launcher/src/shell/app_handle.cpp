// The application handle that commands, hooks and services get: events and callbacks to the page,
// restart, exit and the application data folder; callable from any thread, carried out on the main
// thread.
#include "platform/files.hpp"
#include "shell/main_thread.hpp"
#include "shell/services.hpp"
#include "shell/shell_parts.hpp"
#include "shell/web_data.hpp"

#include <cstdio>
#include <cstdlib>

namespace veltrane::shell {

std::shared_ptr<AppHandle> make_app_handle(const std::shared_ptr<Shell>& shell) {
    std::weak_ptr<Shell> weak = shell;
    auto app = std::make_shared<AppHandle>();
    app->emit = [weak](const std::string& event, const std::string& payload) {
        run_on_main([weak, event, payload] {
            if (auto s = weak.lock())
                deliver_event(*s, event, payload);
        });
    };
    app->call_back = [weak](std::uint64_t id, const std::string& payload) {
        run_on_main([weak, id, payload] {
            if (auto s = weak.lock())
                deliver_callback(*s, id, payload);
        });
    };
    app->restart = [weak] {
        run_on_main([weak] {
            if (auto s = weak.lock())
                restart_process(*s);
        });
    };
    app->exit = [weak](int code) {
        run_on_main([weak, code] {
            if (auto s = weak.lock())
                request_exit(*s, code);
        });
    };
    app->app_data_dir = [identifier = shell->context.identifier] {
        return app_data_folder(identifier);
    };
    return app;
}

void request_exit(Shell& shell, int code) {
    shell.exit_code = code;
    if (shell.window)
        gtk_widget_destroy(shell.window); // on_destroy ends the loop
    shell.finished = true;
    if (shell.loop)
        g_main_loop_quit(shell.loop);
}

void restart_process(Shell& shell) {
    // What the page stored is written first: the new instance reads it at its start.
    shell.finished = true;
    close_web_data(shell);
    // The new instance runs the same executable with the same arguments; it is not waited for.
    if (auto self = platform::own_executable_path()) {
        std::vector<std::string> args{self->string()};
        args.insert(args.end(), shell.options.args.begin(), shell.options.args.end());
        std::vector<char*> argv;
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

} // namespace veltrane::shell

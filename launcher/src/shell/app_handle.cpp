// The application handle that commands, hooks and services get: callable from any thread, carried
// out on the main thread while the shell lives.
#include "shell/services.hpp"
#include "shell/shell_state.hpp"

namespace veltrane::shell {

std::shared_ptr<AppHandle> make_app_handle(const std::shared_ptr<Shell>& shell) {
    std::weak_ptr<Shell> weak = shell;
    RunOnMain on_main = shell->run_on_main;
    auto app = std::make_shared<AppHandle>();
    app->emit = [weak, on_main](const std::string& event, const std::string& payload) {
        on_main([weak, event, payload] {
            if (auto s = weak.lock())
                deliver_event(*s, event, payload);
        });
    };
    app->call_back = [weak, on_main](std::uint64_t id, const std::string& payload) {
        on_main([weak, id, payload] {
            if (auto s = weak.lock())
                deliver_callback(*s, id, payload);
        });
    };
    app->restart = [weak, on_main] {
        on_main([weak] {
            if (auto s = weak.lock())
                s->view->restart();
        });
    };
    app->exit = [weak, on_main](int code) {
        on_main([weak, code] {
            if (auto s = weak.lock())
                s->view->exit(code);
        });
    };
    app->app_data_dir = [identifier = shell->context.identifier] {
        return app_data_folder(identifier);
    };
    return app;
}

} // namespace veltrane::shell

#pragma once
// The shell's core without a window: a web view of the core's own interface that records what the
// core asks of it (scripts, window actions, dialogs, secrets) and answers as a test sets it, and a
// core shell around it with the launcher's context and permissions.

#include "shell/bridge.hpp"
#include "shell/services.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::test {

using namespace shell;
using Json = json::Ordered;

class TestPageView : public PageView {
  public:
    std::optional<std::string> address = std::string("kess://localhost/");
    std::vector<std::string> scripts;
    std::optional<WindowState> window = WindowState{false, "Veltrane", 2, 1280, 800, 10, 20};
    std::vector<WindowAction> actions;
    bool pressed = false;
    int drags = 0;
    std::vector<FileChooserRequest> choosers;
    std::function<void(std::optional<std::vector<std::string>>)> chooser_done;
    std::vector<MessageRequest> messages;
    std::function<void(bool)> message_done;
    std::expected<void, std::string> open_result;
    std::vector<std::string> opened;
    std::vector<std::pair<SecretOperation, std::string>> secrets;
    std::function<void(SecretResult)> secret_done;
    std::optional<int> exit_code;

    std::optional<std::string> page_address() const override { return address; }
    void run_script(const std::string& script) override { scripts.push_back(script); }
    std::optional<WindowState> window_state() const override { return window; }
    void window_action(WindowAction action) override { actions.push_back(action); }
    bool begin_move_drag() override {
        if (!pressed)
            return false;
        pressed = false;
        ++drags;
        return true;
    }
    void choose_files(const FileChooserRequest& request,
                      std::function<void(std::optional<std::vector<std::string>>)> done) override {
        choosers.push_back(request);
        chooser_done = std::move(done);
    }
    void show_message(const MessageRequest& request, std::function<void(bool)> done) override {
        messages.push_back(request);
        message_done = std::move(done);
    }
    std::expected<void, std::string> open_external(const std::string& address) override {
        opened.push_back(address);
        return open_result;
    }
    void secret(SecretOperation operation, const std::string& token,
                std::function<void(SecretResult)> done) override {
        secrets.emplace_back(operation, token);
        secret_done = std::move(done);
    }
    void exit(int code) override { exit_code = code; }
    [[noreturn]] void restart() override { std::abort(); } // no test restarts its process
};

// Work handed to the main thread waits here until the test runs it.
struct MainQueue {
    std::deque<std::function<void()>> work;
    void run_all() {
        while (!work.empty()) {
            auto next = std::move(work.front());
            work.pop_front();
            next();
        }
    }
};

class CoreShell : public ::testing::Test {
  protected:
    TestPageView view;
    std::shared_ptr<MainQueue> main_queue = std::make_shared<MainQueue>();
    std::shared_ptr<Shell> shell = std::make_shared<Shell>();
    std::vector<std::string> commands; // names the command handler took

    CoreShell() {
        shell->builder.services = {Service::link_opener, Service::updater, Service::store,
                                   Service::dialogs};
        shell->builder.command_handler = [this](const PageCall& call) {
            if (call.name != "get_game_status")
                return false;
            commands.push_back(call.name);
            call.reply(reply_null());
            return true;
        };
        shell->context.product_name = "Veltrane";
        shell->context.identifier = "com.veltrane.launcher";
        shell->context.windows = {WindowDefinition{}};
        shell->context.permissions = build_permission_authority();
        shell->context.package.name = "veltrane-launcher";
        shell->context.package.version_text = "1.2.3";
        shell->view = &view;
        shell->run_on_main = [queue = main_queue](std::function<void()> work) {
            queue->work.push_back(std::move(work));
        };
        shell->app = make_app_handle(shell);
    }

    // One bridge message from the page, answered at once or later (`answer` stays empty then).
    std::optional<CommandResult> send(const std::string& message) {
        auto answer = std::make_shared<std::optional<CommandResult>>();
        handle_page_message(*shell, message, [answer](CommandResult r) { *answer = std::move(r); });
        return *answer;
    }
    std::optional<CommandResult> call(const std::string& name, const std::string& args = "{}") {
        return send(R"({"name":")" + name + R"(","args":)" + args + "}");
    }
    // A call that may be answered later: the answer lands in the returned slot.
    std::shared_ptr<std::optional<CommandResult>> start(const std::string& name,
                                                        const std::string& args) {
        auto answer = std::make_shared<std::optional<CommandResult>>();
        handle_page_message(*shell, R"({"name":")" + name + R"(","args":)" + args + "}",
                            [answer](CommandResult r) { *answer = std::move(r); });
        return answer;
    }
};

// An answer as the tests compare it: "ok <json>", "error <text>" or "no answer".
inline std::string text_of(const std::optional<CommandResult>& answer) {
    if (!answer)
        return "no answer";
    return *answer ? "ok " + **answer : "error " + answer->error();
}

} // namespace veltrane::test

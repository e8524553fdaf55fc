#pragma once
// A real shell in the test process: the fixture page in a WebKitGTK window, driven by running
// script in the page and by pumping the GTK main loop.

#include "shell/gtk/gtk_shell.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::test {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Pumps the default main context until `done` holds or the time is up; true when it holds. The
// default bound guards against a hang: a step of the web view takes well under a second here.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s);
void pump_for(std::chrono::milliseconds time);

// What a bridge call answered: exactly one of the two is set.
struct Answer {
    std::optional<Json> ok;
    std::optional<std::string> error;
};

class ShellHarness {
  public:
    struct Record {
        std::vector<std::pair<std::string, shell::WindowEventKind>> window_events;
        int setup_calls = 0;
        std::vector<std::string> commands; // names the command handler saw
    };

    // The launcher's services and hooks around the real dispatcher; the fixture page.
    ShellHarness();
    explicit ShellHarness(shell::ShellBuilder builder);
    ~ShellHarness();

    shell::GtkShell& shell() { return *shell_; }
    GtkWindow* window() { return GTK_WINDOW(shell_->window); }
    WebKitWebView* view() { return shell_->web_view; }
    Record& record() { return *record_; }

    // Runs an async function body in the page; the JSON of what it returns, or the failure.
    std::expected<Json, std::string> run(const std::string& body,
                                         std::chrono::milliseconds timeout = 30s);
    // Calls the bridge from the page.
    Answer invoke(const std::string& name, const Json& args = Json::object());

  private:
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
    std::shared_ptr<shell::GtkShell> shell_;
    void start(shell::ShellBuilder builder);
};

// The launcher's builder with recording hooks.
shell::ShellBuilder launcher_builder(const std::shared_ptr<ShellHarness::Record>& record);

// The home that the window tests run in (HOME, XDG_CONFIG_HOME and XDG_DATA_HOME).
const std::filesystem::path& test_home();
std::filesystem::path app_data();

} // namespace veltrane::test

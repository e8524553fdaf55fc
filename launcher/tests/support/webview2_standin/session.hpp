#pragma once
// What every object of the stand-in shares: the call log, the hidden message window through which
// completions and events reach the caller's message loop (as the runtime delivers them), and the
// page's script. One session per environment; all of it runs on the thread that made it.

#include <nlohmann/json.hpp>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane::webview_standin {

// The variables that name the log file and the page's script.
inline constexpr const wchar_t* log_variable = L"KESS_WEBVIEW_STANDIN_LOG";
inline constexpr const wchar_t* script_variable = L"KESS_WEBVIEW_STANDIN_SCRIPT";
// The runtime version the stand-in reports unless the script names another ("browser_version").
inline constexpr const char* default_browser_version = "156.0.4314.35";

std::string utf8(const wchar_t* text);
std::string utf8(const std::wstring& text);
std::wstring wide(std::string_view text);
std::string hresult_text(HRESULT result);
std::wstring environment_variable(const wchar_t* name);

// Appends one JSON line (with this process's id) to the log file; nothing when no log is named.
// Each line is one write in append mode, so processes that share the log never interleave.
void append_record(nlohmann::json entry);

// The script file's JSON; an empty object when none is named or it cannot be read.
nlohmann::json read_script();

class Session {
  public:
    // Makes the message window on the calling thread.
    static std::shared_ptr<Session> start();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void record(nlohmann::json entry);
    // How many calls or events named `name` this process recorded whose line contains `text`.
    std::size_t recorded(std::string_view name, std::string_view text) const;

    // Runs `task` from the message loop, after `delay_ms` milliseconds or at the next turn.
    void post(std::function<void()> task, unsigned delay_ms = 0);

    std::int64_t next_token() { return ++last_token_; }
    // A new file beside the log for one response body; empty when there is no log.
    std::wstring body_file_path();

    // The steps of this process's run of the script: the n-th process started with the same log
    // runs the n-th list, so a restarted launcher can be driven too.
    const nlohmann::json& steps() const { return steps_; }
    const nlohmann::json& script() const { return script_; }
    // True for the first caller only: the steps run once per process, whatever the number of
    // controllers made.
    bool claim_steps() { return !std::exchange(steps_claimed_, true); }

  private:
    Session() = default;
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    void run(UINT_PTR id);

    HWND window_ = nullptr;
    UINT_PTR last_task_ = 0;
    std::map<UINT_PTR, std::function<void()>> tasks_;
    std::int64_t last_token_ = 0;
    unsigned last_body_ = 0;
    std::vector<std::pair<std::string, nlohmann::json>> calls_; // call or event, its entry
    nlohmann::json script_;
    nlohmann::json steps_ = nlohmann::json::array();
    bool steps_claimed_ = false;
};

} // namespace veltrane::webview_standin

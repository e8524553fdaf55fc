#include "session.hpp"

#include "com_object.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace veltrane::webview_standin {
namespace {

// Private message whose wParam carries a task id; WM_APP + 1 keeps it outside the system's message
// range.
constexpr UINT run_task = WM_APP + 1;
constexpr const wchar_t* window_class = L"VeltraneWebViewStandInMessages";

} // namespace

// Null or empty input gives an empty string. The first call measures the size including the
// terminator, the second fills the buffer, and the terminator is then cut off; L"ab" measures 3
// and ends as 2 bytes.
std::string utf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size) - 1);
    return out;
}

std::string utf8(const std::wstring& text) {
    return utf8(text.c_str());
}

// Converts exactly text.size() bytes, so no terminator is counted and, unlike utf8, nothing needs
// trimming.
std::wstring wide(std::string_view text) {
    if (text.empty())
        return {};
    int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string hresult_text(HRESULT result) {
    char text[16];
    // Always 0x followed by eight uppercase hex digits, so S_OK reads 0x00000000.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::string iid_text(REFIID id) {
    wchar_t text[40];
    StringFromGUID2(id, text, 40);
    return utf8(text);
}

std::wstring environment_variable(const wchar_t* name) {
    // The first call, with no buffer, returns the size needed including the terminator, or 0 when
    // the variable is not set. The second returns the length without the terminator, and resizing
    // to it drops the extra character.
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

void append_record(nlohmann::json entry) {
    std::wstring path = environment_variable(log_variable);
    if (path.empty())
        return;
    entry["pid"] = GetCurrentProcessId();
    // Invalid UTF-8 is replaced instead of throwing, so any entry can be written as one line.
    std::string line = entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Opened and closed for each entry, with append access and shared read and write, so other
    // processes can hold the same log open meanwhile.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

nlohmann::json read_script() {
    std::wstring path = environment_variable(script_variable);
    if (path.empty())
        return nlohmann::json::object();
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Parsed without exceptions. A missing or malformed file, or a top-level value that is not an
    // object, yields an empty object and a ScriptUnreadable entry.
    auto script = nlohmann::json::parse(text.str(), nullptr, false);
    if (!script.is_object()) {
        append_record({{"event", "ScriptUnreadable"}, {"path", utf8(path)}});
        return nlohmann::json::object();
    }
    return script;
}

std::shared_ptr<Session> Session::start() {
    std::shared_ptr<Session> session(new Session());
    HINSTANCE module = nullptr;
    // Finds the module that contains the window procedure without adding a reference to it, and
    // registers the class under that module.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Session::window_procedure), &module);
    WNDCLASSW window{};
    window.lpfnWndProc = &Session::window_procedure;
    window.hInstance = module;
    window.lpszClassName = window_class;
    RegisterClassW(&window); // fails harmlessly when a second session registers it again
    // HWND_MESSAGE makes a message-only window: it is never shown and only receives posted and
    // sent messages and timers.
    session->window_ = CreateWindowExW(0, window_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       module, nullptr);
    // The procedure finds the session through this pointer. It is set after creation, so messages
    // during creation see no session and go to DefWindowProcW.
    SetWindowLongPtrW(session->window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(session.get()));

    session->script_ = read_script();
    // This process's run: the number of processes that used the log before it. A second
    // environment of the same process (after its browser process ended) runs no steps again.
    std::size_t run = 0;
    bool again = false;
    std::wstring log = environment_variable(log_variable);
    if (!log.empty()) {
        std::ifstream in(log.c_str(), std::ios::binary);
        std::string line;
        std::vector<unsigned long> seen;
        // A SessionStarted entry with this process id means this process has already started a
        // session. Each distinct other process id with a ProcessAttach entry counts toward run;
        // two such processes give run 2, which selects runs[2].
        while (std::getline(in, line)) {
            auto entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("event", "") == "SessionStarted" &&
                entry.value("pid", 0ul) == GetCurrentProcessId())
                again = true;
            if (entry.is_object() && entry.value("event", "") == "ProcessAttach") {
                unsigned long pid = entry.value("pid", 0ul);
                if (pid != GetCurrentProcessId() &&
                    std::find(seen.begin(), seen.end(), pid) == seen.end())
                    seen.push_back(pid);
            }
        }
        run = seen.size();
    }
    const auto& script = session->script_;
    // A repeat session gets no steps. Otherwise it gets runs[run] when the script has that many
    // lists, else steps only for the first process, else the empty default.
    if (again)
        session->steps_ = nlohmann::json::array();
    else if (script.contains("runs") && script["runs"].is_array() && run < script["runs"].size())
        session->steps_ = script["runs"][run];
    else if (run == 0 && script.contains("steps"))
        session->steps_ = script["steps"];
    session->record({{"event", "SessionStarted"}, {"run", run}, {"steps", session->steps_.size()}});
    return session;
}

Session::~Session() {
    if (window_)
        DestroyWindow(window_);
}

// Stored once per key present, so an entry with both call and event is found under either name;
// each value must be a string.
void Session::record(nlohmann::json entry) {
    for (const char* key : {"call", "event"})
        if (entry.contains(key))
            calls_.emplace_back(entry[key].get<std::string>(), entry);
    append_record(std::move(entry));
}

std::size_t Session::recorded(std::string_view wanted, std::string_view text) const {
    // The text is looked for in the entry's own strings (a posted message as it was sent, not
    // as the log escapes it) and in the whole line.
    auto holds = [text](const nlohmann::json& entry) {
        for (const auto& value : entry)
            if (value.is_string() &&
                value.get_ref<const std::string&>().find(text) != std::string::npos)
                return true;
        return entry.dump().find(text) != std::string::npos;
    };
    std::size_t count = 0;
    for (const auto& [name, entry] : calls_)
        if (name == wanted && holds(entry))
            ++count;
    return count;
}

// Ids count up from 1 and also serve as timer ids on the session window, so each delayed task has
// its own timer.
void Session::post(std::function<void()> task, unsigned delay_ms) {
    UINT_PTR id = ++last_task_;
    tasks_.emplace(id, std::move(task));
    if (delay_ms == 0)
        PostMessageW(window_, run_task, id, 0);
    else
        SetTimer(window_, id, delay_ms, nullptr);
}

// The task is removed before it runs, so an id that arrives again finds nothing, and a task may
// post new tasks while it runs.
void Session::run(UINT_PTR id) {
    auto found = tasks_.find(id);
    if (found == tasks_.end())
        return;
    auto task = std::move(found->second);
    tasks_.erase(found);
    task();
}

LRESULT CALLBACK Session::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* session = reinterpret_cast<Session*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (session && message == run_task) {
        session->run(w);
        return 0;
    }
    if (session && message == WM_TIMER) {
        // Timers repeat, so each is killed before its task runs; this makes a delayed task run
        // only once.
        KillTimer(window, w);
        session->run(w);
        return 0;
    }
    return DefWindowProcW(window, message, w, l);
}

std::wstring Session::body_file_path() {
    std::wstring log = environment_variable(log_variable);
    if (log.empty())
        return {};
    // A log named out.jsonl in process 42 gives out.jsonl.42.1.body, then out.jsonl.42.2.body; the
    // counter belongs to the session.
    return log + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::to_wstring(++last_body_) + L".body";
}

} // namespace veltrane::webview_standin

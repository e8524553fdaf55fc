#include "launcher_run.hpp"

#include <fstream>
#include <thread>

namespace veltrane::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Returns the window's text, or an empty string if the window does not answer within 5 s, because
// the buffer starts empty; WM_GETTEXT itself cuts longer texts to 2047 characters.
std::wstring window_text(HWND window) {
    wchar_t text[2048] = L"";
    DWORD_PTR length = 0;
    // WM_GETTEXT is marshalled to the launcher's process; bounded so a hung window cannot stall.
    SendMessageTimeoutW(window, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        5000, &length);
    return text;
}

// Empty when GetClassNameW fails, since the buffer starts empty.
std::wstring class_name(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

// Carries the wanted process id into the EnumWindows callback and the found dialog back out;
// dialog stays null when nothing matches.
struct DialogSearch {
    DWORD pid;
    HWND dialog = nullptr;
};

// Finds a visible top-level window of the standard dialog class owned by pid and stops at the
// first one. It returns null while the launcher shows none, so the caller simply tries again on
// its next poll.
HWND dialog_of(DWORD pid) {
    DialogSearch search{pid};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<DialogSearch*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.pid && IsWindowVisible(window) && class_name(window) == L"#32770") {
                s.dialog = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.dialog;
}

// Reads the dialog and presses the button labelled `button` (access-key marks ignored).
SeenDialog answer_dialog(HWND dialog, const std::wstring& button) {
    // seen.buttons and buttons are filled together, so index i names the same button in both.
    struct Controls {
        SeenDialog seen;
        std::vector<HWND> buttons;
    } controls;
    controls.seen.title = window_text(dialog);
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            auto& c = *reinterpret_cast<Controls*>(data);
            std::wstring text = window_text(child);
            // Class names are compared ordinally, ignoring case. Button captions go only to
            // buttons, and the non-empty texts of other controls go to texts, in enumeration
            // order.
            if (CompareStringOrdinal(class_name(child).c_str(), -1, L"Button", -1, TRUE) ==
                CSTR_EQUAL) {
                // Example: a caption "&Retry" is recorded and matched as "Retry".
                std::erase(text, L'&');
                c.seen.buttons.push_back(text);
                c.buttons.push_back(child);
            } else if (!text.empty()) {
                c.seen.texts.push_back(text);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    // Every button whose caption equals `button`, ignoring case, gets a BN_CLICKED; if none
    // matches, nothing is pressed, yet the dialog is still recorded. Posting returns at once, so
    // this thread does not wait on the dialog's own handling.
    for (std::size_t i = 0; i < controls.buttons.size(); ++i)
        if (CompareStringOrdinal(controls.seen.buttons[i].c_str(), -1, button.c_str(), -1, TRUE) ==
            CSTR_EQUAL)
            PostMessageW(dialog, WM_COMMAND,
                         MAKEWPARAM(GetDlgCtrlID(controls.buttons[i]), BN_CLICKED),
                         reinterpret_cast<LPARAM>(controls.buttons[i]));
    return controls.seen;
}

// The launchers of the job still running: the one started and any it started again (a restart).
// Wine's own helpers that a launcher starts (the desktop's process) are not waited for.
std::vector<DWORD> launchers_in(HANDLE job) {
    // Room for 64 ids: the header's one-element list plus 63 more.
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 64;
    std::vector<DWORD> out;
    // A failed query returns an empty list, which ends the caller's wait loop as if every launcher
    // had ended.
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr))
        return out;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
        auto pid = static_cast<DWORD>(ids.list.ProcessIdList[i]);
        // Processes that cannot be opened are skipped; SYNCHRONIZE allows the zero-time wait, so
        // only processes still running are counted.
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
        if (!process)
            continue;
        wchar_t image[MAX_PATH];
        DWORD size = MAX_PATH;
        bool alive = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (alive && QueryFullProcessImageNameW(process, 0, image, &size) &&
            fs::path(image).filename() == L"veltrane-launcher.exe")
            out.push_back(pid);
        CloseHandle(process);
    }
    return out;
}

// Sets the system DPI for processes started while it lives, and puts the old value back.
class SystemDpi {
  public:
    // With no dpi, or if the key cannot be opened, key_ stays null and the guard does nothing.
    // Otherwise it remembers whether LogPixels existed, and its value, before writing the new one.
    explicit SystemDpi(std::optional<DWORD> dpi) {
        if (!dpi || RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                                    KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                                    nullptr) != ERROR_SUCCESS)
            return;
        DWORD size = sizeof old_;
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr,
                                reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*dpi),
                       sizeof(DWORD));
    }
    // Writes back the remembered value, or deletes LogPixels if there was none, then nulls key_,
    // so a second call, including the destructor's, does nothing.
    void restore() {
        if (!key_)
            return;
        if (had_)
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_),
                           sizeof old_);
        else
            RegDeleteValueW(key_, L"LogPixels");
        RegCloseKey(key_);
        key_ = nullptr;
    }
    ~SystemDpi() { restore(); }
    // Not copyable, so only one guard ever closes the key.
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

  private:
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool had_ = false;
};

} // namespace

// Each run gets a folder named after this process id and the tick count; the folder is left in
// place and returned in run.folder.
LauncherRun run_launcher(const LauncherRunOptions& options) {
    LauncherRun run;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    run.folder = fs::path(temp) / ("launcher-run-" + std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(GetTickCount64()));
    fs::path app = run.folder / "app";
    fs::create_directories(app);
    // Whichever loader is chosen is copied under the name WebView2Loader.dll next to the launcher
    // copy.
    fs::copy_file(fs::path(LAUNCHER_EXE_PATH), app / "veltrane-launcher.exe");
    fs::copy_file(fs::path(options.microsoft_loader ? MICROSOFT_LOADER_PATH : STANDIN_LOADER_PATH),
                  app / "WebView2Loader.dll");
    fs::path log = run.folder / "standin.log";
    fs::path script = run.folder / "script.json";
    std::ofstream(script, std::ios::binary) << options.script.dump();
    // Set in this process, so the launcher, started with a null environment block, inherits them.
    SetEnvironmentVariableW(L"KESS_WEBVIEW_STANDIN_LOG", log.c_str());
    SetEnvironmentVariableW(L"KESS_WEBVIEW_STANDIN_SCRIPT", script.c_str());

    // The file's handle is inheritable and CreateProcessW inherits handles, so the launcher writes
    // both standard output and standard error into stderr.txt.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    fs::path error_path = run.folder / "stderr.txt";
    HANDLE error_file = CreateFileW(error_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = error_file;
    startup.hStdError = error_file;
    PROCESS_INFORMATION process{};
    std::wstring exe = (app / "veltrane-launcher.exe").wstring();
    std::wstring command = L"\"" + exe + L"\"";
    // Set before the launcher starts, because it must start with the new DPI; restored in the loop
    // below or when this function returns.
    SystemDpi dpi(options.dpi);
    // The desktop's process started by this one, not by the launcher inside the job.
    GetDesktopWindow();
    // In a job of its own, so that a launcher it starts again is waited for and ended with it.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    // Started suspended so that it joins the job before it can start anything; processes it starts
    // afterwards belong to the job too.
    BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED, nullptr, app.c_str(), &startup, &process);
    // Only the launcher's inherited copy is needed from here on. On failure run.ended stays false,
    // and log and dialogs stay empty.
    CloseHandle(error_file);
    if (!started) {
        CloseHandle(job);
        return run;
    }
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);

    auto deadline = Clock::now() + options.limit;
    bool answered = false;
    bool dpi_restored = false;
    // Polls every 100 ms until no launcher of the job remains or options.limit passes.
    while (!launchers_in(job).empty() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The value is read once, when the process's window system starts.
        if (!dpi_restored && !named(read_standin_log(log), "SessionStarted").empty()) {
            dpi.restore();
            dpi_restored = true;
        }
        // At most one dialog is answered per run, and only one owned by the first launcher's
        // process.
        if (options.press_button && !answered)
            if (HWND dialog = dialog_of(process.dwProcessId)) {
                run.dialogs.push_back(answer_dialog(dialog, *options.press_button));
                answered = true;
            }
    }
    // Does nothing if the guard was already restored inside the loop.
    dpi.restore();
    auto left = launchers_in(job);
    // Taken before terminating, so ended is false exactly when a launcher outlived the limit.
    run.ended = left.empty();
    for (DWORD pid : left)
        if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
            TerminateProcess(p, 99);
            CloseHandle(p);
        }
    // Waits up to 10 s for the first launcher before reading its exit code and the log.
    WaitForSingleObject(process.hProcess, 10000);
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    run.log = read_standin_log(log);
    CloseHandle(job);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.error_output = file_text(error_path);
    return run;
}

// Texts that are not JSON objects, or whose call differs, are skipped; parsing with exceptions off
// yields a discarded value instead of throwing. Example: the text {"call":3,"reply":{"ok":true}}
// with call 3 adds {"ok":true}.
std::vector<nlohmann::json> bridge_replies(const LogEntries& log, int call) {
    std::vector<nlohmann::json> replies;
    for (const auto& e : named(log, "ICoreWebView2::PostWebMessageAsString")) {
        auto text = nlohmann::json::parse(e.value("text", ""), nullptr, false);
        if (text.is_object() && text.value("call", -1) == call)
            replies.push_back(text["reply"]);
    }
    return replies;
}

// Nests the serialized message inside the call envelope and returns the whole envelope as a JSON
// string value. Example: bridge_call(2, "ping") gives a string whose text is
// {"call":2,"message":"{\"args\":{},\"name\":\"ping\"}"}, with the keys sorted.
nlohmann::json bridge_call(int call, std::string_view name, nlohmann::json args) {
    nlohmann::json message = {{"name", name}, {"args", std::move(args)}};
    return nlohmann::json({{"call", call}, {"message", message.dump()}}).dump();
}

} // namespace veltrane::testing

#include "page_script.hpp"

#include "web_view.hpp"

#include <chrono>

namespace veltrane::webview_standin {
namespace {

using Clock = std::chrono::steady_clock;
// Used by wait and answer_dialog when a step gives no timeout_ms: one minute, counted from when
// run started the step.
constexpr unsigned default_timeout_ms = 60000;
// Interval between checks while a step polls; each check is a new timer task, so the message loop
// keeps running between checks.
constexpr unsigned poll_ms = 50;

// Returns at most 1023 characters because of the fixed buffer; a failed call or a length of zero
// or less gives an empty string.
std::wstring window_text(HWND window) {
    wchar_t text[1024];
    int length = GetWindowTextW(window, text, 1024);
    return std::wstring(text, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Same as window_text but for the class name, which is how dialogs and buttons are picked out
// below.
std::wstring class_name(HWND window) {
    wchar_t name[256];
    int length = GetClassNameW(window, name, 256);
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

// A button's label as the player reads it: without the access-key marks.
std::wstring label(std::wstring text) {
    // Removes every ampersand, so a button labelled &Yes compares equal to "Yes" in answer_dialog.
    std::erase(text, L'&');
    return text;
}

// Four numbers in left, top, right, bottom order, the form used by the window_check and
// dpi_changed entries.
nlohmann::json rect_json(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Must be owned by a shared_ptr before next is called, because next and every waiting step call
// shared_from_this.
class Runner : public std::enable_shared_from_this<Runner> {
  public:
    Runner(std::shared_ptr<Session> session, ComPtr<Controller> controller, ComPtr<WebView> view)
        : session_(std::move(session)), controller_(std::move(controller)), view_(std::move(view)) {
    }

    // Never runs a step directly: run is queued for the next turn of the message loop, so a step
    // that finishes inside a callback does not start the next step on that callback's stack.
    void next() {
        auto self = shared_from_this();
        session_->post([self] { self->run(); });
    }

  private:
    // Advances at_ before acting, so a step that re-enters the runner never repeats. Steps that
    // finish at once fall through to next; the others return early and leave the call to next to
    // their callback or polling task.
    void run() {
        const auto& steps = session_->steps();
        // Past the end, one ScriptEnded entry is written and no further task is queued, so the
        // runner stops.
        if (at_ >= steps.size()) {
            session_->record({{"event", "ScriptEnded"}, {"steps", steps.size()}});
            return;
        }
        const nlohmann::json& step = steps[at_];
        // A step without "do" gets an empty kind and ends up recorded as UnknownStep.
        std::string kind = step.value("do", "");
        session_->record({{"event", "Step"}, {"index", at_}, {"step", step}});
        ++at_;
        // timed_out measures from here; polled retries keep this value because only run resets it.
        started_ = Clock::now();
        if (kind == "fetch")
            return fetch(step);
        if (kind == "post") {
            // The default is the page's current address, converted to UTF-8 for the JSON default
            // and back to wide.
            std::wstring source = wide(step.value("source", utf8(view_->source())));
            view_->post_message(source, step.value("message", nlohmann::json()));
        } else if (kind == "wait") {
            return wait(step);
        } else if (kind == "sleep") {
            auto self = shared_from_this();
            // The delay goes to a timer that calls run directly, because the pause is the whole
            // step; it is 100 ms when ms is absent.
            session_->post([self] { self->run(); }, step.value("ms", 100u));
            return;
        } else if (kind == "navigate") {
            view_->navigate_from_page(wide(step.value("uri", "")));
        } else if (kind == "new_window") {
            view_->request_new_window(wide(step.value("uri", "")));
        } else if (kind == "permission") {
            std::wstring uri = wide(step.value("uri", utf8(view_->source())));
            view_->request_permission(
                uri, static_cast<COREWEBVIEW2_PERMISSION_KIND>(step.value("kind", 0)));
        } else if (kind == "crash") {
            view_->fail_process(
                static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(step.value("kind", 0)));
        } else if (kind == "answer_dialog") {
            return answer_dialog(step);
        } else if (kind == "window_check") {
            window_check(step);
        } else if (kind == "dpi_changed") {
            dpi_changed(step.value("dpi", 96u));
        } else if (kind == "window_message") {
            // Sent synchronously so that its result can be logged; message, wparam and lparam come
            // from the script as raw numbers, each 0 when absent.
            LRESULT result = SendMessageW(view_->parent(), step.value("message", 0u),
                                          step.value("wparam", 0ull), step.value("lparam", 0ll));
            session_->record(
                {{"event", "WindowMessage"}, {"result", static_cast<long long>(result)}});
        } else if (kind == "close") {
            // Posted, not sent, so the close is handled after this step returns, ahead of the next
            // step's queued task.
            PostMessageW(view_->parent(), WM_CLOSE, 0, 0);
        } else {
            session_->record({{"event", "UnknownStep"}, {"do", kind}});
        }
        next();
    }

    void fetch(const nlohmann::json& step) {
        // An explicit uri wins; otherwise the path, "/" by default, is appended to whatever
        // origin() returns.
        std::wstring uri = step.contains("uri") ? wide(step.value("uri", ""))
                                                : view_->origin() + wide(step.value("path", "/"));
        HeaderList headers;
        if (step.contains("headers"))
            for (const auto& [name, value] : step["headers"].items())
                headers.emplace_back(wide(name), wide(value.get<std::string>()));
        auto context = static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(
            step.value("context", static_cast<int>(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH)));
        auto self = shared_from_this();
        // The next step starts only when the view reports that this fetch is finished, through
        // this callback.
        view_->fetch(uri, std::move(headers), context, [self] { self->next(); });
    }

    // True once more than timeout_ms have passed since the step started; with timeout_ms 200 and
    // 50 ms polling, the first check after 200 ms gives up.
    bool timed_out(const nlohmann::json& step) const {
        auto limit = std::chrono::milliseconds(step.value("timeout_ms", default_timeout_ms));
        return Clock::now() - started_ > limit;
    }

    void wait(const nlohmann::json& step) {
        // call wins over event. Both are matched against one list of names, because
        // Session::record files each entry under its call key and under its event key.
        std::string name = step.contains("call") ? step.value("call", "") : step.value("event", "");
        // The count covers every matching entry this process recorded, including entries from
        // before this step began, so it is a total, not a number of new arrivals.
        std::size_t count = step.value("count", 1u);
        // An empty contains matches any entry, because finding an empty string always succeeds.
        if (session_->recorded(name, step.value("contains", "")) >= count)
            return next();
        if (timed_out(step)) {
            // A timeout is logged, and the script goes on instead of stopping.
            session_->record({{"event", "WaitTimedOut"}, {"step", step}});
            return next();
        }
        auto self = shared_from_this();
        // The task keeps its own copy of the step rather than a reference into the session's list.
        nlohmann::json copy = step;
        session_->post([self, copy] { self->wait(copy); }, poll_ms);
    }

    void answer_dialog(const nlohmann::json& step) {
        struct Found {
            HWND dialog = nullptr;
        } found;
        // Looks only at top-level windows of this thread for a visible standard dialog box (class
        // #32770), and stops at the first one found.
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM data) -> BOOL {
                if (IsWindowVisible(window) && class_name(window) == L"#32770") {
                    reinterpret_cast<Found*>(data)->dialog = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        // While no dialog is found, retries every poll_ms until one appears or the timeout passes;
        // it then logs DialogNotFound and moves on.
        if (!found.dialog) {
            if (timed_out(step)) {
                session_->record({{"event", "DialogNotFound"}, {"step", step}});
                return next();
            }
            auto self = shared_from_this();
            nlohmann::json copy = step;
            session_->post([self, copy] { self->answer_dialog(copy); }, poll_ms);
            return;
        }
        struct Controls {
            std::vector<std::pair<HWND, std::wstring>> buttons;
            std::vector<std::wstring> texts;
        } controls;
        // Splits the dialog's child windows in two. Button-class children (class compared
        // case-insensitively) become labels with their handles. Any other child that has text
        // becomes a line of dialog text.
        EnumChildWindows(
            found.dialog,
            [](HWND child, LPARAM data) -> BOOL {
                auto& c = *reinterpret_cast<Controls*>(data);
                std::wstring kind = class_name(child);
                if (CompareStringOrdinal(kind.c_str(), -1, L"Button", -1, TRUE) == CSTR_EQUAL)
                    c.buttons.emplace_back(child, label(window_text(child)));
                else if (!window_text(child).empty())
                    c.texts.push_back(window_text(child));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&controls));
        // Compared case-insensitively with the stripped labels, so "yes" matches &Yes; when
        // several labels match, the last one in enumeration order is pressed.
        std::wstring wanted = wide(step.value("button", ""));
        nlohmann::json buttons = nlohmann::json::array(), texts = nlohmann::json::array();
        HWND pressed = nullptr;
        for (const auto& [button, text] : controls.buttons) {
            buttons.push_back(utf8(text));
            if (CompareStringOrdinal(text.c_str(), -1, wanted.c_str(), -1, TRUE) == CSTR_EQUAL)
                pressed = button;
        }
        for (const auto& text : controls.texts)
            texts.push_back(utf8(text));
        // The owner and host window handles are logged as integers so that the two can be compared
        // in the log. pressed holds the script's own label only when a button matched, and an
        // empty string otherwise.
        session_->record(
            {{"event", "Dialog"},
             {"title", utf8(window_text(found.dialog))},
             {"texts", texts},
             {"buttons", buttons},
             {"owner", reinterpret_cast<std::uintptr_t>(GetWindow(found.dialog, GW_OWNER))},
             {"host_window", reinterpret_cast<std::uintptr_t>(view_->parent())},
             {"pressed", pressed ? step.value("button", "") : ""}});
        // Posts the WM_COMMAND that a click would produce, so the dialog handles it after this
        // step; when nothing matched, the dialog is left open.
        if (pressed)
            PostMessageW(found.dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(pressed), BN_CLICKED),
                         reinterpret_cast<LPARAM>(pressed));
        next();
    }

    void window_check(const nlohmann::json& step) {
        HWND window = view_->parent();
        RECT frame{}, client{};
        GetWindowRect(window, &frame);
        GetClientRect(window, &client);
        // The system's limits, as DefWindowProc hands them to the window, which may change them.
        const UINT window_dpi = GetDpiForWindow(window);
        MINMAXINFO limits{};
        limits.ptMinTrackSize = {GetSystemMetricsForDpi(SM_CXMINTRACK, window_dpi),
                                 GetSystemMetricsForDpi(SM_CYMINTRACK, window_dpi)};
        limits.ptMaxTrackSize = {GetSystemMetricsForDpi(SM_CXMAXTRACK, window_dpi),
                                 GetSystemMetricsForDpi(SM_CYMAXTRACK, window_dpi)};
        // The window procedure may change the prefilled limits in place; the logged track sizes
        // are what it left there.
        SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        nlohmann::json hits = nlohmann::json::array();
        if (step.contains("points"))
            for (const auto& point : step["points"]) {
                // Non-negative offsets count from the frame's left or top, negative ones from its
                // right or bottom, in screen coordinates. With left 100 and right 900, x 5 tests
                // 105 and x -1 tests 899.
                int x = point[0].get<int>(), y = point[1].get<int>();
                int sx = x >= 0 ? frame.left + x : frame.right + x;
                int sy = y >= 0 ? frame.top + y : frame.bottom + y;
                // Sent directly, so the logged value is what the window procedure returns for that
                // screen point.
                LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(sx, sy));
                hits.push_back({{"point", point}, {"hit", static_cast<long long>(hit)}});
            }
        nlohmann::json entry = {
            {"event", "WindowCheck"},
            {"window", rect_json(frame)},
            {"client", rect_json(client)},
            {"dpi", GetDpiForWindow(window)},
            {"style", static_cast<long long>(GetWindowLongPtrW(window, GWL_STYLE))},
            {"min_track", {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y}},
            {"max_track", {limits.ptMaxTrackSize.x, limits.ptMaxTrackSize.y}},
            {"hits", hits},
            {"visible", IsWindowVisible(window) != FALSE}};
        // Only when the controller has a view window: its screen rectangle is converted to the
        // host's client coordinates, and the two points cover both corners.
        if (HWND view = controller_->view_window()) {
            RECT r{};
            GetWindowRect(view, &r);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
            entry["view"] = rect_json(r);
        }
        session_->record(std::move(entry));
    }

    // Scales the frame's width and height by the new DPI over the current DPI and keeps the
    // top-left corner; an 800x600 frame at 96 told 144 is offered 1200x900. The frame read back
    // afterwards shows what the window did with the offer.
    void dpi_changed(unsigned dpi) {
        HWND window = view_->parent();
        RECT frame{};
        GetWindowRect(window, &frame);
        unsigned current = GetDpiForWindow(window);
        // GetDpiForWindow gives 0 for an invalid window; 96 is then used, so MulDiv never divides
        // by zero.
        if (current == 0)
            current = 96;
        RECT suggested = frame;
        suggested.right = frame.left + MulDiv(frame.right - frame.left, static_cast<int>(dpi),
                                              static_cast<int>(current));
        suggested.bottom = frame.top + MulDiv(frame.bottom - frame.top, static_cast<int>(dpi),
                                              static_cast<int>(current));
        // Both halves of wParam carry the new DPI, for x and y. The message is sent synchronously,
        // so any resize has happened before the frame is read again.
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        RECT after{};
        GetWindowRect(window, &after);
        session_->record({{"event", "DpiChanged"},
                          {"dpi", dpi},
                          {"suggested", rect_json(suggested)},
                          {"window", rect_json(after)}});
    }

    std::shared_ptr<Session> session_;
    ComPtr<Controller> controller_;
    ComPtr<WebView> view_;
    // Index of the next step to run.
    std::size_t at_ = 0;
    Clock::time_point started_;
};

} // namespace

// Only the first controller of the process runs the script, because claim_steps returns false for
// every later one. The callback registered with the view holds the runner and starts the first
// step when the first load ends.
void start_page_script(const std::shared_ptr<Session>& session, ComPtr<Controller> controller) {
    if (!session->claim_steps())
        return;
    ComPtr<WebView> view = controller->web_view();
    auto runner = std::make_shared<Runner>(session, controller, view);
    view->when_first_load_ends([runner] { runner->next(); });
}

} // namespace veltrane::webview_standin

/*
 * Each args class keeps the values its constructor was given, answers its getters through the two
 * macros below, and records each interface call through note. Setters store what the host's
 * handlers write, and the code firing the event reads it back afterwards through plain accessors
 * such as cancelled(), handled() and state(), which do not record anything. Deferrals counts the
 * deferrals handlers take and runs one stored continuation after the last is completed, so the
 * firing code can wait for handlers that finish asynchronously. Each class names its base
 * interface in interface_name.
 */
#pragma once
// The arguments of the web view's and the environment's events, as the page and the browser
// process hand them to the host.

#include "web_resources.hpp"

namespace veltrane::webview_standin {

// Copies a value to an out parameter, after recording the call.
#define STANDIN_GETTER(Interface, Name, Type, member)                                              \
    HRESULT STDMETHODCALLTYPE Name(Type* out) override {                                           \
        note(#Interface "::" #Name);                                                               \
        if (!out)                                                                                  \
            return E_POINTER;                                                                      \
        *out = member;                                                                             \
        return S_OK;                                                                               \
    }
// Like STANDIN_GETTER, but it hands out a fresh copy of the text made by copy_text; a null copy is
// reported as E_OUTOFMEMORY.
#define STANDIN_TEXT_GETTER(Interface, Name, member)                                               \
    HRESULT STDMETHODCALLTYPE Name(LPWSTR* out) override {                                         \
        note(#Interface "::" #Name);                                                               \
        if (!out)                                                                                  \
            return E_POINTER;                                                                      \
        *out = copy_text(member);                                                                  \
        return *out ? S_OK : E_OUTOFMEMORY;                                                        \
    }

// Deferrals taken by an event's handlers; the event's outcome is read once all are complete.
class Deferrals {
  public:
    // open_ is raised before the deferral exists. The deferral's callback lowers it, and at zero
    // runs the waiting continuation; exchange clears then_ before the call, so it runs only once.
    // The callback captures this, so the Deferrals, and the args object holding it, must outlive
    // every deferral handed out. Two deferrals, for example, make open_ 2: the first completion
    // brings it to 1, and the second brings it to 0 and runs the continuation.
    HRESULT take(const std::shared_ptr<Session>& session, ICoreWebView2Deferral** out) {
        ++open_;
        return make<Deferral>(session,
                              [this] {
                                  if (--open_ == 0 && then_)
                                      std::exchange(then_, nullptr)();
                              })
            .copy_to(out);
    }
    // Runs at once when no deferral is open, whether none was taken or all are already complete;
    // otherwise it stores the continuation, replacing any stored earlier.
    void when_done(std::function<void()> then) {
        if (open_ == 0)
            then();
        else
            then_ = std::move(then);
    }

  private:
    int open_ = 0;
    std::function<void()> then_;
};

class NavigationStartingArgs final
    : public ComObject<ICoreWebView2NavigationStartingEventArgs3Stubs> {
  public:
    // The request headers start as an empty list, and get_RequestHeaders hands out that same
    // object on every call.
    NavigationStartingArgs(std::shared_ptr<Session> session, std::wstring uri, bool user, UINT64 id)
        : ComObject(session), uri_(std::move(uri)), user_(user), id_(id),
          headers_(make<RequestHeaders>(session, HeaderList{})) {}
    // IsRedirected is always FALSE; Cancel reflects the last put_Cancel and starts as FALSE.
    STANDIN_TEXT_GETTER(ICoreWebView2NavigationStartingEventArgs, get_Uri, uri_)
    STANDIN_GETTER(ICoreWebView2NavigationStartingEventArgs, get_IsUserInitiated, BOOL, user_)
    STANDIN_GETTER(ICoreWebView2NavigationStartingEventArgs, get_IsRedirected, BOOL, FALSE)
    STANDIN_GETTER(ICoreWebView2NavigationStartingEventArgs, get_Cancel, BOOL, cancel_)
    STANDIN_GETTER(ICoreWebView2NavigationStartingEventArgs, get_NavigationId, UINT64, id_)
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** out) override {
        note("ICoreWebView2NavigationStartingEventArgs::get_RequestHeaders");
        return headers_.copy_to(out);
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        note("ICoreWebView2NavigationStartingEventArgs::put_Cancel", {{"cancel", cancel != FALSE}});
        cancel_ = cancel;
        return S_OK;
    }
    // Read by the firing code once the handlers have returned.
    bool cancelled() const { return cancel_; }

  private:
    std::string interface_name() const override {
        return "ICoreWebView2NavigationStartingEventArgs";
    }
    std::wstring uri_;
    BOOL user_;
    UINT64 id_;
    BOOL cancel_ = FALSE;
    ComPtr<RequestHeaders> headers_;
};

class NavigationCompletedArgs final
    : public ComObject<ICoreWebView2NavigationCompletedEventArgs2Stubs> {
  public:
    // Every value is fixed at construction; this class has no setters.
    NavigationCompletedArgs(std::shared_ptr<Session> session, bool success,
                            COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status, UINT64 id)
        : ComObject(std::move(session)), success_(success), status_(status),
          http_status_(http_status), id_(id) {}
    STANDIN_GETTER(ICoreWebView2NavigationCompletedEventArgs, get_IsSuccess, BOOL, success_)
    STANDIN_GETTER(ICoreWebView2NavigationCompletedEventArgs, get_WebErrorStatus,
                   COREWEBVIEW2_WEB_ERROR_STATUS, status_)
    STANDIN_GETTER(ICoreWebView2NavigationCompletedEventArgs, get_NavigationId, UINT64, id_)
    STANDIN_GETTER(ICoreWebView2NavigationCompletedEventArgs2, get_HttpStatusCode, int,
                   http_status_)

  private:
    std::string interface_name() const override {
        return "ICoreWebView2NavigationCompletedEventArgs";
    }
    BOOL success_;
    COREWEBVIEW2_WEB_ERROR_STATUS status_;
    int http_status_;
    UINT64 id_;
};

class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgsStubs> {
  public:
    ContentLoadingArgs(std::shared_ptr<Session> session, UINT64 id)
        : ComObject(std::move(session)), id_(id) {}
    // IsErrorPage is always FALSE here.
    STANDIN_GETTER(ICoreWebView2ContentLoadingEventArgs, get_IsErrorPage, BOOL, FALSE)
    STANDIN_GETTER(ICoreWebView2ContentLoadingEventArgs, get_NavigationId, UINT64, id_)

  private:
    std::string interface_name() const override { return "ICoreWebView2ContentLoadingEventArgs"; }
    UINT64 id_;
};

class DomContentLoadedArgs final : public ComObject<ICoreWebView2DOMContentLoadedEventArgsStubs> {
  public:
    DomContentLoadedArgs(std::shared_ptr<Session> session, UINT64 id)
        : ComObject(std::move(session)), id_(id) {}
    STANDIN_GETTER(ICoreWebView2DOMContentLoadedEventArgs, get_NavigationId, UINT64, id_)

  private:
    std::string interface_name() const override { return "ICoreWebView2DOMContentLoadedEventArgs"; }
    UINT64 id_;
};

// A message the page posted: a string (chrome.webview.postMessage("...")) or any other JSON value.
class WebMessageReceivedArgs final
    : public ComObject<ICoreWebView2WebMessageReceivedEventArgs2Stubs> {
  public:
    // The message stays JSON so that the two getters below can answer it in different forms.
    WebMessageReceivedArgs(std::shared_ptr<Session> session, std::wstring source,
                           nlohmann::json message)
        : ComObject(std::move(session)), source_(std::move(source)), message_(std::move(message)) {}
    STANDIN_TEXT_GETTER(ICoreWebView2WebMessageReceivedEventArgs, get_Source, source_)
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* out) override {
        note("ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson");
        if (!out)
            return E_POINTER;
        *out = copy_text(wide(message_.dump()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* out) override {
        note("ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString");
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!message_.is_string())
            return E_INVALIDARG;
        *out = copy_text(wide(message_.get<std::string>()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

  private:
    std::string interface_name() const override {
        return "ICoreWebView2WebMessageReceivedEventArgs";
    }
    std::wstring source_;
    nlohmann::json message_;
};

class NewWindowRequestedArgs final
    : public ComObject<ICoreWebView2NewWindowRequestedEventArgs3Stubs> {
  public:
    NewWindowRequestedArgs(std::shared_ptr<Session> session, std::wstring uri)
        : ComObject(std::move(session)), uri_(std::move(uri)) {}
    // IsUserInitiated is always TRUE, and Name is always an empty string.
    STANDIN_TEXT_GETTER(ICoreWebView2NewWindowRequestedEventArgs, get_Uri, uri_)
    STANDIN_GETTER(ICoreWebView2NewWindowRequestedEventArgs, get_Handled, BOOL, handled_)
    STANDIN_GETTER(ICoreWebView2NewWindowRequestedEventArgs, get_IsUserInitiated, BOOL, TRUE)
    STANDIN_TEXT_GETTER(ICoreWebView2NewWindowRequestedEventArgs2, get_Name, std::wstring())
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
        note("ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow",
             {{"window", window != nullptr}});
        // A null window clears the stored one, so has_new_window then reports false.
        new_window_ = window;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** out) override {
        note("ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow");
        return new_window_.copy_to(out);
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        note("ICoreWebView2NewWindowRequestedEventArgs::put_Handled",
             {{"handled", handled != FALSE}});
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        note("ICoreWebView2NewWindowRequestedEventArgs::GetDeferral");
        // Deferrals are made with this object's session; the firing code waits on them through
        // deferrals().
        return deferrals_.take(session_, out);
    }
    bool handled() const { return handled_; }
    bool has_new_window() const { return static_cast<bool>(new_window_); }
    Deferrals& deferrals() { return deferrals_; }

  private:
    std::string interface_name() const override {
        return "ICoreWebView2NewWindowRequestedEventArgs";
    }
    std::wstring uri_;
    BOOL handled_ = FALSE;
    ComPtr<ICoreWebView2> new_window_;
    Deferrals deferrals_;
};

class PermissionRequestedArgs final
    : public ComObject<ICoreWebView2PermissionRequestedEventArgs3Stubs> {
  public:
    PermissionRequestedArgs(std::shared_ptr<Session> session, std::wstring uri,
                            COREWEBVIEW2_PERMISSION_KIND kind)
        : ComObject(std::move(session)), uri_(std::move(uri)), kind_(kind) {}
    // IsUserInitiated is always TRUE. State starts at the default state, and SavesInProfile starts
    // at TRUE until a handler changes them.
    STANDIN_TEXT_GETTER(ICoreWebView2PermissionRequestedEventArgs, get_Uri, uri_)
    STANDIN_GETTER(ICoreWebView2PermissionRequestedEventArgs, get_PermissionKind,
                   COREWEBVIEW2_PERMISSION_KIND, kind_)
    STANDIN_GETTER(ICoreWebView2PermissionRequestedEventArgs, get_IsUserInitiated, BOOL, TRUE)
    STANDIN_GETTER(ICoreWebView2PermissionRequestedEventArgs, get_State,
                   COREWEBVIEW2_PERMISSION_STATE, state_)
    STANDIN_GETTER(ICoreWebView2PermissionRequestedEventArgs2, get_Handled, BOOL, handled_)
    STANDIN_GETTER(ICoreWebView2PermissionRequestedEventArgs3, get_SavesInProfile, BOOL, saves_)
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
        note("ICoreWebView2PermissionRequestedEventArgs::put_State",
             {{"state", static_cast<int>(state)}});
        state_ = state;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        note("ICoreWebView2PermissionRequestedEventArgs2::put_Handled",
             {{"handled", handled != FALSE}});
        handled_ = handled;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_SavesInProfile(BOOL saves) override {
        note("ICoreWebView2PermissionRequestedEventArgs3::put_SavesInProfile",
             {{"saves", saves != FALSE}});
        saves_ = saves;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
        note("ICoreWebView2PermissionRequestedEventArgs::GetDeferral");
        return deferrals_.take(session_, out);
    }
    // The firing code reads the decision here after handlers and their deferrals are finished.
    COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }
    Deferrals& deferrals() { return deferrals_; }

  private:
    std::string interface_name() const override {
        return "ICoreWebView2PermissionRequestedEventArgs";
    }
    std::wstring uri_;
    COREWEBVIEW2_PERMISSION_KIND kind_;
    COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    BOOL handled_ = FALSE;
    BOOL saves_ = TRUE;
    Deferrals deferrals_;
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs4Stubs> {
  public:
    ProcessFailedArgs(std::shared_ptr<Session> session, COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason, int exit_code)
        : ComObject(std::move(session)), kind_(kind), reason_(reason), exit_code_(exit_code) {}
    // The kind, reason and exit code are fixed at construction; the process description is always
    // empty.
    STANDIN_GETTER(ICoreWebView2ProcessFailedEventArgs, get_ProcessFailedKind,
                   COREWEBVIEW2_PROCESS_FAILED_KIND, kind_)
    STANDIN_GETTER(ICoreWebView2ProcessFailedEventArgs2, get_Reason,
                   COREWEBVIEW2_PROCESS_FAILED_REASON, reason_)
    STANDIN_GETTER(ICoreWebView2ProcessFailedEventArgs2, get_ExitCode, int, exit_code_)
    STANDIN_TEXT_GETTER(ICoreWebView2ProcessFailedEventArgs2, get_ProcessDescription,
                        std::wstring())

  private:
    std::string interface_name() const override { return "ICoreWebView2ProcessFailedEventArgs"; }
    COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
    int exit_code_;
};

class BrowserProcessExitedArgs final
    : public ComObject<ICoreWebView2BrowserProcessExitedEventArgsStubs> {
  public:
    // The caller supplies the process id; the environment passes 0.
    BrowserProcessExitedArgs(std::shared_ptr<Session> session,
                             COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind, UINT32 pid)
        : ComObject(std::move(session)), kind_(kind), pid_(pid) {}
    STANDIN_GETTER(ICoreWebView2BrowserProcessExitedEventArgs, get_BrowserProcessExitKind,
                   COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND, kind_)
    STANDIN_GETTER(ICoreWebView2BrowserProcessExitedEventArgs, get_BrowserProcessId, UINT32, pid_)

  private:
    std::string interface_name() const override {
        return "ICoreWebView2BrowserProcessExitedEventArgs";
    }
    COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind_;
    UINT32 pid_;
};

#undef STANDIN_GETTER
#undef STANDIN_TEXT_GETTER

} // namespace veltrane::webview_standin

/*
 * Declares in-process implementations of the WebView2 environment, controller, web view and
 * settings. Each is a ComObject over a stubs base and shares a Session that records the calls.
 * Environment creates controllers and resource responses, and counts the controllers still open so
 * that it can report when the browser process ends. Controller keeps the child window and the
 * WebView. Besides its COM methods, WebView offers public methods that the session's page script
 * calls to act as the loaded page. Each event keeps its own EventHandlers list, which the
 * add_/remove_ pair fills and the implementation fires.
 */
#pragma once
// The environment, the controller with its child window, the web view and its settings. The web
// view acts as the page: a navigation runs the load sequence of the runtime (NavigationStarting,
// the document's WebResourceRequested, ContentLoading, the document-created scripts,
// DOMContentLoaded, NavigationCompleted), each step a turn of the message loop; then the script
// of the session drives it (page_script.hpp).

#include "event_args.hpp"

#include <optional>

namespace veltrane::webview_standin {

// Declared ahead because WebView holds an Environment and refers to the Controller, and both are
// defined further down.
class Environment;
class Controller;
class PageScript;

// Property writes that the stubs base routes to property_put are only noted with their value:
// numbers as integers, strings as UTF-8.
class Settings final : public ComObject<ICoreWebView2Settings9Stubs> {
  public:
    using ComObject::ComObject;

  private:
    std::string interface_name() const override { return "ICoreWebView2Settings"; }
    void property_put(const char* method, long long value) override {
        note(method, {{"value", value}});
    }
    void property_put(const char* method, const std::wstring& value) override {
        note(method, {{"value", utf8(value)}});
    }
};

// The log names it plain ICoreWebView2, although it derives from the stubs of ICoreWebView2_29.
class WebView final : public ComObject<ICoreWebView2_29Stubs> {
  public:
    WebView(std::shared_ptr<Session> session, ComPtr<Environment> environment, HWND parent);

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can) override;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* can) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* pid) override;
    HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE
    ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(
        const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;

// Declares the add_/remove_ pair for one event; web_view.cpp defines them with a macro that has
// the same shape.
#define STANDIN_EVENT(Name, Handler)                                                               \
    HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token)          \
        override;                                                                                  \
    HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override;
    STANDIN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
    STANDIN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
    STANDIN_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
    STANDIN_EVENT(SourceChanged, ICoreWebView2SourceChangedEventHandler)
    STANDIN_EVENT(HistoryChanged, ICoreWebView2HistoryChangedEventHandler)
    STANDIN_EVENT(DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler)
    STANDIN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
    STANDIN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
    STANDIN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
    STANDIN_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
    STANDIN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
    STANDIN_EVENT(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler)
    STANDIN_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
#undef STANDIN_EVENT

    // What the page does (page_script.cpp drives these).
    // A request of the page for `uri`; the host's answer is recorded with its body in a file.
    void fetch(const std::wstring& uri, HeaderList headers,
               COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, std::function<void()> then);
    // A message sent by the page, raised as WebMessageReceived with the given source.
    void post_message(const std::wstring& source, nlohmann::json message);
    // A navigation the page starts itself, without a document fetch.
    void navigate_from_page(const std::wstring& uri);
    void request_new_window(const std::wstring& uri);
    void request_permission(const std::wstring& uri, COREWEBVIEW2_PERMISSION_KIND kind);
    // Reports a browser process crash of the given kind to the ProcessFailed handlers.
    void fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
    // The page's origin ("http://host"), from its address.
    std::wstring origin() const;
    // Empty until the first navigation start that is not cancelled.
    const std::wstring& source() const {
        return source_;
    }
    HWND parent() const {
        return parent_;
    }
    // Nothing is cancelled: a load that is queued but not yet started does nothing when it runs,
    // while the later steps of a load already under way still run.
    void close() {
        closed_ = true;
    }
    bool closed() const {
        return closed_;
    }
    // Calls `then` once the first load has ended (at once when it has).
    void when_first_load_ends(std::function<void()> then);

  private:
    std::string interface_name() const override {
        return "ICoreWebView2";
    }
    HRESULT refuse_when_closed(const char* method);
    // Runs one navigation; user_initiated and reload only go into the start event and the log.
    void load(std::wstring uri, bool user_initiated, bool reload);
    void finish_load(std::wstring uri, UINT64 id, bool success,
                     COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status);
    // True when any added filter covers the URI in this context.
    bool filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const;
    void record_response(const std::wstring& uri, WebResourceRequestedArgs& args);

    ComPtr<Environment> environment_;
    HWND parent_;
    ComPtr<Settings> settings_;
    std::wstring source_;
    bool closed_ = false;
    // Set by the first completion, whether it was cancelled or not.
    bool first_load_ended_ = false;
    // Callbacks waiting for the first load to end, kept in the order they were added.
    std::vector<std::function<void()>> after_first_load_;
    // Last navigation id given out; 0 means no navigation has started yet.
    UINT64 last_navigation_ = 0;
    // Last script id given out; ids start at 1.
    unsigned last_script_ = 0;
    std::vector<std::pair<std::wstring, std::wstring>> document_scripts_; // id, text
    // Resource filters in the order they were added, as pattern and context, with duplicates kept.
    std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filters_;

    EventHandlers<ICoreWebView2NavigationStartingEventHandler> navigation_starting_;
    EventHandlers<ICoreWebView2NavigationCompletedEventHandler> navigation_completed_;
    EventHandlers<ICoreWebView2ContentLoadingEventHandler> content_loading_;
    EventHandlers<ICoreWebView2SourceChangedEventHandler> source_changed_;
    EventHandlers<ICoreWebView2HistoryChangedEventHandler> history_changed_;
    EventHandlers<ICoreWebView2DOMContentLoadedEventHandler> dom_content_loaded_;
    EventHandlers<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested_;
    EventHandlers<ICoreWebView2WebMessageReceivedEventHandler> web_message_received_;
    EventHandlers<ICoreWebView2NewWindowRequestedEventHandler> new_window_requested_;
    EventHandlers<ICoreWebView2PermissionRequestedEventHandler> permission_requested_;
    EventHandlers<ICoreWebView2ProcessFailedEventHandler> process_failed_;
    EventHandlers<ICoreWebView2DocumentTitleChangedEventHandler> document_title_changed_;
    EventHandlers<ICoreWebView2WindowCloseRequestedEventHandler> window_close_requested_;
};

// Hosts the web view in a child window of the host's window, as the runtime does: that window
// covers the bounds the host gives and answers every hit test as its client area.
class Controller final : public ComObject<ICoreWebView2Controller4Stubs> {
  public:
    Controller(std::shared_ptr<Session> session, ComPtr<Environment> environment, HWND parent);
    ~Controller() override;

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* factor) override;
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double factor) override;
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double factor) override;
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override;
    HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) override;
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) override;
    HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allow) override;
    HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allow) override;

#define STANDIN_EVENT(Name, Handler)                                                               \
    HRESULT STDMETHODCALLTYPE add_##Name(Handler* handler, EventRegistrationToken* token)          \
        override;                                                                                  \
    HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override;
    STANDIN_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler)
    STANDIN_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler)
    STANDIN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler)
    STANDIN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler)
    STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler)
#undef STANDIN_EVENT

    HWND view_window() const {
        return view_;
    }
    ComPtr<WebView> web_view() const {
        return web_view_;
    }

  private:
    std::string interface_name() const override {
        return "ICoreWebView2Controller";
    }
    // Plays the same role for the controller as the web view's refuse_when_closed, with a closed
    // flag of its own.
    HRESULT refuse_when_closed(const char* method);

    ComPtr<Environment> environment_;
    ComPtr<WebView> web_view_;
    HWND parent_;
    // Handle of the child window; it starts out null.
    HWND view_ = nullptr;
    // Starts as an all-zero rectangle.
    RECT bounds_{};
    // Defaults the controller reports before the host changes them: visible, zoom 1.0, an opaque
    // white background and external drop allowed.
    BOOL visible_ = TRUE;
    double zoom_ = 1.0;
    COREWEBVIEW2_COLOR background_{255, 255, 255, 255};
    BOOL external_drop_ = TRUE;
    bool closed_ = false;
    EventHandlers<ICoreWebView2ZoomFactorChangedEventHandler> zoom_factor_changed_;
    EventHandlers<ICoreWebView2MoveFocusRequestedEventHandler> move_focus_requested_;
    EventHandlers<ICoreWebView2FocusChangedEventHandler> got_focus_;
    EventHandlers<ICoreWebView2FocusChangedEventHandler> lost_focus_;
    EventHandlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed_;
};

class Environment final : public ComObject<ICoreWebView2Environment15Stubs> {
  public:
    Environment(std::shared_ptr<Session> session, std::wstring user_data_folder)
        : ComObject(std::move(session)), user_data_folder_(std::move(user_data_folder)) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    // The header text uses the CR LF-separated "Name: value" form that parse_header_lines splits.
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;
    HRESULT STDMETHODCALLTYPE get_UserDataFolder(LPWSTR* folder) override;
    HRESULT STDMETHODCALLTYPE
    add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler* handler,
                                   EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    remove_NewBrowserVersionAvailable(EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                             EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken token) override;

    // The browser process ends a while after the last controller closed, as the runtime's does
    // once it has written the profile.
    void controller_closed();
    // Hands out the environment's Session, shared with the objects that take it.
    std::shared_ptr<Session> session() const { return session_; }

  private:
    std::string interface_name() const override { return "ICoreWebView2Environment"; }
    std::wstring user_data_folder_;
    // Controllers created and not yet closed.
    int open_controllers_ = 0;
    bool browser_exited_ = false;
    EventHandlers<ICoreWebView2NewBrowserVersionAvailableEventHandler> new_browser_version_;
    EventHandlers<ICoreWebView2BrowserProcessExitedEventHandler> browser_process_exited_;
    // Controller can reach the private counters and event lists directly.
    friend class Controller;
};

} // namespace veltrane::webview_standin

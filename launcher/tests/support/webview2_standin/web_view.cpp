/*
 * Implements the web view's host-facing COM methods and the page behaviour behind them, noting
 * each call in the session log. Navigate, Reload, ExecuteScript and the two message posts fail
 * with ERROR_INVALID_STATE once close() has run. A navigation is queued with session_->post and
 * then runs as load: it fires NavigationStarting, fetches the document through fetch, then fires
 * ContentLoading and, one turn later, DOMContentLoaded and NavigationCompleted through
 * finish_load. fetch checks the host's resource filters, raises WebResourceRequested when one
 * matches and, once the handlers and deferrals are finished, records the response. The page-side
 * methods fire their events and record the host's decision.
 */
#include "web_view.hpp"

#include <fstream>

namespace veltrane::webview_standin {
namespace {

// '*' matches any run of characters, as in the runtime's resource filters.
bool wildcard_match(const wchar_t* pattern, const wchar_t* text) {
    // The pattern is used up, so it matches only if the text is used up too.
    if (*pattern == L'\0')
        return *text == L'\0';
    // A '*' first tries to match nothing, then takes one more character and tries again. Example:
    // "a*c" against "abbc". After 'a', "c" fails against "bbc", the '*' takes 'b', "c" fails
    // against "bc", the '*' takes the second 'b', and then "c" matches "c".
    if (*pattern == L'*')
        return wildcard_match(pattern + 1, text) || (*text && wildcard_match(pattern, text + 1));
    // Any other character must match one for one, ignoring case through towlower; running out of
    // text here is a failure.
    return *text && towlower(*pattern) == towlower(*text) && wildcard_match(pattern + 1, text + 1);
}

// Turns each header into a two-element JSON array of UTF-8 strings, keeping the order and any
// repeated names; for example, (Content-Type, text/html) becomes ["Content-Type","text/html"].
nlohmann::json header_json(const HeaderList& headers) {
    auto out = nlohmann::json::array();
    for (const auto& [name, value] : headers)
        out.push_back({utf8(name), utf8(value)});
    return out;
}

} // namespace

// Settings is created once, here, so every get_Settings call hands out the same object.
WebView::WebView(std::shared_ptr<Session> session, ComPtr<Environment> environment, HWND parent)
    : ComObject(session), environment_(std::move(environment)), parent_(parent),
      settings_(make<Settings>(session)) {}

// Returns S_OK while the view is open. After close() it notes the method a second time, with
// result "after Close", and returns HRESULT_FROM_WIN32(ERROR_INVALID_STATE), which the callers
// pass on unchanged.
HRESULT WebView::refuse_when_closed(const char* method) {
    if (!closed_)
        return S_OK;
    note(method, {{"result", "after Close"}});
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    note("ICoreWebView2::get_Settings");
    return settings_.copy_to(settings);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
    note("ICoreWebView2::get_Source");
    // Before any load, source_ is empty and reads as about:blank. If copy_text returns null, the
    // call reports out of memory.
    if (!uri)
        return E_POINTER;
    *uri = copy_text(source_.empty() ? L"about:blank" : source_);
    return *uri ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebView::Navigate(LPCWSTR uri) {
    note("ICoreWebView2::Navigate", {{"uri", utf8(uri)}});
    // The call is noted before the closed check, so a refused navigation still shows in the log.
    if (HRESULT closed = refuse_when_closed("ICoreWebView2::Navigate"); FAILED(closed))
        return closed;
    // Null and empty URIs are rejected before anything is queued. Any other URI returns S_OK
    // before NavigationStarting fires, because load runs on a later turn.
    if (!uri || !*uri)
        return E_INVALIDARG;
    // self holds a reference, so the web view stays alive until the queued load has run.
    ComPtr<WebView> self(this);
    std::wstring target = uri;
    session_->post([self, target] { self->load(target, false, false); });
    return S_OK;
}

HRESULT WebView::Reload() {
    note("ICoreWebView2::Reload");
    if (HRESULT closed = refuse_when_closed("ICoreWebView2::Reload"); FAILED(closed))
        return closed;
    ComPtr<WebView> self(this);
    // source_ is read when the task runs, not when it is queued. reload=true only marks the log
    // entry. With no earlier load, the empty address is loaded.
    session_->post([self] { self->load(self->source_, false, true); });
    return S_OK;
}

// Loads cannot be stopped here; Stop is only noted.
HRESULT WebView::Stop() {
    note("ICoreWebView2::Stop");
    return S_OK;
}

HRESULT WebView::get_CanGoBack(BOOL* can) {
    note("ICoreWebView2::get_CanGoBack");
    if (!can)
        return E_POINTER;
    *can = FALSE;
    return S_OK;
}

HRESULT WebView::get_CanGoForward(BOOL* can) {
    note("ICoreWebView2::get_CanGoForward");
    if (!can)
        return E_POINTER;
    *can = FALSE;
    return S_OK;
}

HRESULT WebView::get_DocumentTitle(LPWSTR* title) {
    note("ICoreWebView2::get_DocumentTitle");
    if (!title)
        return E_POINTER;
    *title = copy_text(L"");
    return *title ? S_OK : E_OUTOFMEMORY;
}

HRESULT WebView::get_BrowserProcessId(UINT32* pid) {
    note("ICoreWebView2::get_BrowserProcessId");
    if (!pid)
        return E_POINTER;
    // The stand-in's browser lives in the launcher's own process; no other process to wait on.
    *pid = 0;
    return S_OK;
}

HRESULT WebView::get_Environment(ICoreWebView2Environment** environment) {
    note("ICoreWebView2_2::get_Environment");
    return environment_.copy_to(environment);
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    // Ids count up from "1" for each web view, and the counter moves before the null check, so a
    // rejected call still uses up an id. navigated_before shows whether any navigation had already
    // begun when the script was added.
    std::wstring id = std::to_wstring(++last_script_);
    note("ICoreWebView2::AddScriptToExecuteOnDocumentCreated",
         {{"id", utf8(id)}, {"script", utf8(script)}, {"navigated_before", last_navigation_ > 0}});
    if (!script)
        return E_INVALIDARG;
    document_scripts_.emplace_back(id, script);
    if (handler) {
        // The completion handler runs on a later turn with the new id; the lambda owns its copy of
        // id, so the c_str() pointer stays valid during Invoke.
        ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> done(handler);
        session_->post([done, id] { done->Invoke(S_OK, id.c_str()); });
    }
    return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    note("ICoreWebView2::RemoveScriptToExecuteOnDocumentCreated", {{"id", utf8(id)}});
    // Erases every script with this id. A null or unknown id erases nothing, and the call still
    // succeeds.
    std::erase_if(document_scripts_, [&](const auto& s) { return id && s.first == id; });
    return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script,
                               ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    note("ICoreWebView2::ExecuteScript", {{"script", utf8(script)}});
    if (HRESULT closed = refuse_when_closed("ICoreWebView2::ExecuteScript"); FAILED(closed))
        return closed;
    if (handler) {
        ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> done(handler);
        // The script is not run; the handler gets S_OK and the JSON text null on a later turn.
        session_->post([done] { done->Invoke(S_OK, L"null"); });
    }
    return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
    note("ICoreWebView2::PostWebMessageAsJson", {{"json", utf8(json)}});
    // The message reaches no page; the result only tells whether the view is closed.
    return refuse_when_closed("ICoreWebView2::PostWebMessageAsJson");
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
    note("ICoreWebView2::PostWebMessageAsString", {{"text", utf8(text)}});
    return refuse_when_closed("ICoreWebView2::PostWebMessageAsString");
}

HRESULT WebView::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                               const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    note("ICoreWebView2::AddWebResourceRequestedFilter",
         {{"uri", utf8(uri)}, {"context", static_cast<int>(context)}});
    if (!uri)
        return E_INVALIDARG;
    // Duplicates are kept, but one Remove call erases every entry with the same pattern and
    // context.
    filters_.emplace_back(uri, context);
    return S_OK;
}

HRESULT WebView::RemoveWebResourceRequestedFilter(const LPCWSTR uri,
                                                  const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    note("ICoreWebView2::RemoveWebResourceRequestedFilter",
         {{"uri", utf8(uri)}, {"context", static_cast<int>(context)}});
    // Pattern text and context must both match exactly, so a filter added with ALL is not removed
    // by a call for one specific context.
    std::erase_if(filters_,
                  [&](const auto& f) { return uri && f.first == uri && f.second == context; });
    return S_OK;
}

// Each event's add and remove only note the call and hand over to that event's EventHandlers list,
// which deals with the registration token.
#define STANDIN_EVENT(Interface, Name, Handler, list)                                              \
    HRESULT WebView::add_##Name(Handler* handler, EventRegistrationToken* token) {                 \
        note(#Interface "::add_" #Name);                                                           \
        return list.add(*session_, handler, token);                                                \
    }                                                                                              \
    HRESULT WebView::remove_##Name(EventRegistrationToken token) {                                 \
        note(#Interface "::remove_" #Name);                                                        \
        return list.remove(token);                                                                 \
    }
STANDIN_EVENT(ICoreWebView2, NavigationStarting, ICoreWebView2NavigationStartingEventHandler,
              navigation_starting_)
STANDIN_EVENT(ICoreWebView2, NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler,
              navigation_completed_)
STANDIN_EVENT(ICoreWebView2, ContentLoading, ICoreWebView2ContentLoadingEventHandler,
              content_loading_)
STANDIN_EVENT(ICoreWebView2, SourceChanged, ICoreWebView2SourceChangedEventHandler, source_changed_)
STANDIN_EVENT(ICoreWebView2, HistoryChanged, ICoreWebView2HistoryChangedEventHandler,
              history_changed_)
STANDIN_EVENT(ICoreWebView2_2, DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler,
              dom_content_loaded_)
STANDIN_EVENT(ICoreWebView2, WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler,
              web_resource_requested_)
STANDIN_EVENT(ICoreWebView2, WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler,
              web_message_received_)
STANDIN_EVENT(ICoreWebView2, NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler,
              new_window_requested_)
STANDIN_EVENT(ICoreWebView2, PermissionRequested, ICoreWebView2PermissionRequestedEventHandler,
              permission_requested_)
STANDIN_EVENT(ICoreWebView2, ProcessFailed, ICoreWebView2ProcessFailedEventHandler, process_failed_)
STANDIN_EVENT(ICoreWebView2, DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler,
              document_title_changed_)
STANDIN_EVENT(ICoreWebView2, WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler,
              window_close_requested_)
#undef STANDIN_EVENT

std::wstring WebView::origin() const {
    std::size_t scheme = source_.find(L"://");
    if (scheme == std::wstring::npos)
        return source_;
    std::size_t path = source_.find(L'/', scheme + 3);
    return path == std::wstring::npos ? source_ : source_.substr(0, path);
}

void WebView::when_first_load_ends(std::function<void()> then) {
    // Callbacks added before the first load ends are run later by finish_load, in the order they
    // were added.
    if (first_load_ended_)
        then();
    else
        after_first_load_.push_back(std::move(then));
}

void WebView::load(std::wstring uri, bool user_initiated, bool reload) {
    // A closed view drops the load without a trace, so a Navigate accepted before close() gives no
    // events.
    if (closed_)
        return;
    // Ids are shared with navigate_from_page and rise by one on either path; all the event
    // arguments of one navigation carry the same id.
    UINT64 id = ++last_navigation_;
    auto starting = make<NavigationStartingArgs>(session_, uri, user_initiated, id);
    std::size_t handlers = navigation_starting_.fire(this, starting.get());
    session_->record({{"event", "NavigationStarting"},
                      {"uri", utf8(uri)},
                      {"reload", reload},
                      {"user_initiated", user_initiated},
                      {"handlers", handlers},
                      {"cancelled", starting->cancelled()}});
    // A cancelled start completes on a later turn as a failure, with OPERATION_CANCELED and HTTP
    // status 0, and source_ keeps the previous address.
    if (starting->cancelled()) {
        ComPtr<WebView> self(this);
        session_->post([self, uri, id] {
            self->finish_load(uri, id, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
        });
        return;
    }
    // source_ changes as soon as the start is not cancelled, before the document is fetched, so
    // get_Source and origin() give the new address during WebResourceRequested.
    source_ = uri;
    // The document itself, then the page's life as the runtime reports it.
    ComPtr<WebView> self(this);
    // The fetch runs on the next turn. ContentLoading and the DocumentCreated record follow as
    // soon as the document is answered, which may wait on the host's deferrals. DOMContentLoaded
    // and the completion come one turn after that, always as a success with 200, whatever status
    // the host's response gave.
    session_->post([self, uri, id] {
        self->fetch(uri, {}, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, [self, uri, id] {
            auto loading = make<ContentLoadingArgs>(self->session_, id);
            self->content_loading_.fire(self.get(), loading.get());
            // The log lists each document-created script by id and length, as registered at this
            // moment, and leaves out their text.
            nlohmann::json scripts = nlohmann::json::array();
            for (const auto& [script_id, text] : self->document_scripts_)
                scripts.push_back({{"id", utf8(script_id)}, {"length", text.size()}});
            self->session_->record(
                {{"event", "DocumentCreated"}, {"uri", utf8(uri)}, {"scripts", scripts}});
            self->session_->post([self, uri, id] {
                auto loaded = make<DomContentLoadedArgs>(self->session_, id);
                self->dom_content_loaded_.fire(self.get(), loaded.get());
                self->finish_load(uri, id, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200);
            });
        });
    });
}

// The first completion of any kind, a cancelled one included, releases the when_first_load_ends
// callbacks exactly once.
void WebView::finish_load(std::wstring uri, UINT64 id, bool success,
                          COREWEBVIEW2_WEB_ERROR_STATUS status, int http_status) {
    auto completed = make<NavigationCompletedArgs>(session_, success, status, http_status, id);
    navigation_completed_.fire(this, completed.get());
    session_->record({{"event", "NavigationCompleted"}, {"uri", utf8(uri)}, {"success", success}});
    if (!first_load_ended_) {
        first_load_ended_ = true;
        // The flag is set before the callbacks run, so a callback that calls when_first_load_ends
        // again runs at once; exchange leaves the stored list empty.
        for (auto& then : std::exchange(after_first_load_, {}))
            then();
    }
}

bool WebView::filtered(const std::wstring& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
    for (const auto& [pattern, filter_context] : filters_)
        if ((filter_context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
             filter_context == context) &&
            wildcard_match(pattern.c_str(), uri.c_str()))
            return true;
    return false;
}

void WebView::fetch(const std::wstring& uri, HeaderList headers,
                    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, std::function<void()> then) {
    if (!filtered(uri, context)) {
        // The runtime would go to the network for it.
        session_->record(
            {{"event", "WebResourceResponse"}, {"uri", utf8(uri)}, {"filtered", false}});
        then();
        return;
    }
    // Requests are always made as GET; the headers the page passed go into the request object.
    auto request = make<WebResourceRequest>(session_, uri, L"GET", std::move(headers));
    auto args = make<WebResourceRequestedArgs>(session_, request, context);
    // The handlers run synchronously here; when_answered then waits for any deferrals they took.
    web_resource_requested_.fire(this, args.get());
    ComPtr<WebView> self(this);
    // The lambda holds args and self, keeping both alive until the answer comes.
    args->when_answered([self, uri, args, then] {
        self->record_response(uri, *args.get());
        then();
    });
}

// A missing response, or one that is not a WebResourceResponse, is logged as unanswered, and
// foreign tells these two cases apart. Ours is read through snapshot, so reading it adds no
// interface calls to the log.
void WebView::record_response(const std::wstring& uri, WebResourceRequestedArgs& args) {
    nlohmann::json entry = {
        {"event", "WebResourceResponse"}, {"uri", utf8(uri)}, {"filtered", true}};
    auto response = args.response();
    auto* ours = dynamic_cast<WebResourceResponse*>(response.get());
    if (!response || !ours) {
        entry["answered"] = false;
        entry["foreign"] = static_cast<bool>(response);
        session_->record(std::move(entry));
        return;
    }
    auto snapshot = ours->snapshot();
    entry["answered"] = true;
    entry["status"] = snapshot.status;
    entry["reason"] = utf8(snapshot.reason);
    entry["headers"] = header_json(snapshot.headers);
    entry["has_content"] = static_cast<bool>(snapshot.content);
    if (snapshot.content) {
        std::string body;
        char buffer[65536];
        ULONG read = 0;
        // Reads the host's stream from its current position in 64 KiB chunks, until a read fails
        // or returns no bytes; this uses up the stream for anyone else.
        while (SUCCEEDED(snapshot.content->Read(buffer, sizeof buffer, &read)) && read > 0)
            body.append(buffer, read);
        entry["body_size"] = body.size();
        // The body is written only when the session gives a path. The stream opens that one file
        // truncated each time, so the file holds the last body recorded.
        std::wstring path = session_->body_file_path();
        if (!path.empty()) {
            std::ofstream(path.c_str(), std::ios::binary)
                .write(body.data(), static_cast<std::streamsize>(body.size()));
            entry["body_file"] = utf8(path);
        }
    }
    session_->record(std::move(entry));
}

void WebView::post_message(const std::wstring& source, nlohmann::json message) {
    // Dropped after close. Otherwise the message is fired at once and logged with the number of
    // handlers that fire reports.
    if (closed_)
        return;
    auto args = make<WebMessageReceivedArgs>(session_, source, message);
    std::size_t handlers = web_message_received_.fire(this, args.get());
    session_->record({{"event", "WebMessageReceived"},
                      {"source", utf8(source)},
                      {"message", message},
                      {"handlers", handlers}});
}

// A navigation started by the page: it is always user-initiated, fetches no document and raises no
// content events, only NavigationStarting and, one turn later, NavigationCompleted.
void WebView::navigate_from_page(const std::wstring& uri) {
    if (closed_)
        return;
    UINT64 id = ++last_navigation_;
    auto starting = make<NavigationStartingArgs>(session_, uri, true, id);
    std::size_t handlers = navigation_starting_.fire(this, starting.get());
    bool cancelled = starting->cancelled();
    session_->record({{"event", "NavigationStarting"},
                      {"uri", utf8(uri)},
                      {"reload", false},
                      {"user_initiated", true},
                      {"handlers", handlers},
                      {"cancelled", cancelled}});
    if (!cancelled)
        source_ = uri; // the page has left for the other address
    ComPtr<WebView> self(this);
    session_->post([self, uri, id, cancelled] {
        // The completion is posted in both cases: a cancelled one fails with OPERATION_CANCELED
        // and 0, otherwise it succeeds with 200.
        self->finish_load(uri, id, !cancelled,
                          cancelled ? COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED
                                    : COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
                          cancelled ? 0 : 200);
    });
}

void WebView::request_new_window(const std::wstring& uri) {
    if (closed_)
        return;
    auto args = make<NewWindowRequestedArgs>(session_, uri);
    std::size_t handlers = new_window_requested_.fire(this, args.get());
    // The record captures the session and args but not the web view, and reads Handled and the
    // host's window only after every deferral is done, not when the event fires.
    auto session = session_;
    args->deferrals().when_done([session, args, uri, handlers] {
        // Unhandled and without a window of the host's, the runtime opens a browser window.
        session->record({{"event", "NewWindowRequested"},
                         {"uri", utf8(uri)},
                         {"handlers", handlers},
                         {"handled", args->handled()},
                         {"host_window", args->has_new_window()},
                         {"window_opened", !args->handled() || args->has_new_window()}});
    });
}

// The state recorded, as an integer, is whatever the handlers left on the args once their
// deferrals were done.
void WebView::request_permission(const std::wstring& uri, COREWEBVIEW2_PERMISSION_KIND kind) {
    if (closed_)
        return;
    auto args = make<PermissionRequestedArgs>(session_, uri, kind);
    std::size_t handlers = permission_requested_.fire(this, args.get());
    auto session = session_;
    args->deferrals().when_done([session, args, uri, kind, handlers] {
        session->record({{"event", "PermissionRequested"},
                         {"uri", utf8(uri)},
                         {"kind", static_cast<int>(kind)},
                         {"handlers", handlers},
                         {"state", static_cast<int>(args->state())}});
    });
}

// Reports a crash with the code STATUS_ACCESS_VIOLATION for the given kind. closed_ is left as it
// is, so later calls on the view still work.
void WebView::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    if (closed_)
        return;
    auto args = make<ProcessFailedArgs>(session_, kind, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
                                        static_cast<int>(STATUS_ACCESS_VIOLATION));
    std::size_t handlers = process_failed_.fire(this, args.get());
    session_->record(
        {{"event", "ProcessFailed"}, {"kind", static_cast<int>(kind)}, {"handlers", handlers}});
}

} // namespace veltrane::webview_standin

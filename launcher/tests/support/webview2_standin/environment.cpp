#include "page_script.hpp"
#include "web_view.hpp"

namespace veltrane::webview_standin {

HRESULT Environment::CreateCoreWebView2Controller(
    HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    note("ICoreWebView2Environment::CreateCoreWebView2Controller",
         {{"window", reinterpret_cast<std::uintptr_t>(parent)},
          {"is_window", IsWindow(parent) != FALSE}});
    // A null handler or a parent that is not a window fails at once, and in that case the handler
    // is never invoked.
    if (!handler)
        return E_POINTER;
    if (!IsWindow(parent))
        return E_INVALIDARG;
    // These owning copies keep the environment and the handler alive until the posted task runs,
    // after this call has returned.
    ComPtr<Environment> self(this);
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done(handler);
    session_->post([self, done, parent] {
        auto controller = make<Controller>(self->session_, self, parent);
        // The page script starts before Invoke, so it is already running when the handler first
        // gets the controller.
        start_page_script(self->session_, controller);
        done->Invoke(S_OK, controller.get());
    });
    return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                               LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
    note("ICoreWebView2Environment::CreateWebResourceResponse",
         {{"status", status},
          {"reason", utf8(reason)},
          {"headers", utf8(headers)},
          {"has_content", content != nullptr}});
    if (!response)
        return E_POINTER;
    // A null reason becomes an empty string, and the header text is split into a list by
    // parse_header_lines.
    return make<WebResourceResponse>(session_, content, status, reason ? reason : L"",
                                     parse_header_lines(headers))
        .copy_to(response);
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) {
    note("ICoreWebView2Environment::get_BrowserVersionString");
    if (!version)
        return E_POINTER;
    *version = copy_text(
        wide(session_->script().value("browser_version", std::string(default_browser_version))));
    return *version ? S_OK : E_OUTOFMEMORY;
}

HRESULT Environment::get_UserDataFolder(LPWSTR* folder) {
    note("ICoreWebView2Environment7::get_UserDataFolder");
    if (!folder)
        return E_POINTER;
    *folder = copy_text(user_data_folder_);
    return *folder ? S_OK : E_OUTOFMEMORY;
}

HRESULT Environment::add_NewBrowserVersionAvailable(
    ICoreWebView2NewBrowserVersionAvailableEventHandler* handler, EventRegistrationToken* token) {
    note("ICoreWebView2Environment::add_NewBrowserVersionAvailable");
    return new_browser_version_.add(*session_, handler, token);
}

HRESULT Environment::remove_NewBrowserVersionAvailable(EventRegistrationToken token) {
    note("ICoreWebView2Environment::remove_NewBrowserVersionAvailable");
    return new_browser_version_.remove(token);
}

HRESULT
Environment::add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                      EventRegistrationToken* token) {
    note("ICoreWebView2Environment5::add_BrowserProcessExited");
    return browser_process_exited_.add(*session_, handler, token);
}

HRESULT Environment::remove_BrowserProcessExited(EventRegistrationToken token) {
    note("ICoreWebView2Environment5::remove_BrowserProcessExited");
    return browser_process_exited_.remove(token);
}

void Environment::controller_closed() {
    // Returns early while any controller is still open, or once the exit has already been
    // reported. With two controllers, the first Close brings the count to 1 and returns; the
    // second brings it to 0 and schedules the event, and browser_exited_ keeps it from being
    // scheduled again.
    if (--open_controllers_ > 0 || browser_exited_)
        return;
    browser_exited_ = true;
    // The delay passed to post comes from the script's browser_exit_ms, default 300.
    unsigned delay = session_->script().value("browser_exit_ms", 300u);
    ComPtr<Environment> self(this);
    session_->post(
        [self] {
            auto args = make<BrowserProcessExitedArgs>(
                self->session_, COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL, 0);
            // fire returns how many handlers it called, and that count is recorded with the event;
            // the exit is always reported as normal, with process id 0.
            std::size_t handlers = self->browser_process_exited_.fire(self.get(), args.get());
            self->session_->record({{"event", "BrowserProcessExited"}, {"handlers", handlers}});
        },
        delay);
}

} // namespace veltrane::webview_standin

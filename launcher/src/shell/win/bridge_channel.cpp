// The bridge's channel in WebView2: the bridge script at every document's creation, and the
// page's posted messages with their replies, handed to the core's bridge as message texts.
#include "shell/bridge.hpp"
#include "shell/bridge_script.hpp"
#include "shell/win/win_shell.hpp"

namespace veltrane::shell {

void install_bridge(WinShell& shell, const std::function<void()>& added) {
    EventRegistrationToken token;
    shell.web_view->add_WebMessageReceived(
        Handler<ICoreWebView2WebMessageReceivedEventHandler>::make(
            IID_ICoreWebView2WebMessageReceivedEventHandler,
            [&shell](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR source = nullptr, text = nullptr;
                args->get_Source(&source);
                std::string sender = take_co_string(source);
                // The bridge posts strings only; anything else is not its.
                if (FAILED(args->TryGetWebMessageAsString(&text)) || !text)
                    return S_OK;
                handle_posted_message(
                    shell, sender, take_co_string(text), [&shell](const std::string& reply) {
                        if (shell.web_view)
                            shell.web_view->PostWebMessageAsString(widen(reply).c_str());
                    });
                return S_OK;
            })
            .get(),
        &token);

    HRESULT hr = shell.web_view->AddScriptToExecuteOnDocumentCreated(
        widen(posted_bridge_script(shell.origin)).c_str(),
        Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::make(
            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
            [&shell, added](HRESULT result, LPCWSTR) {
                if (shell.finished)
                    return S_OK;
                if (FAILED(result)) {
                    fail_without_runtime(shell, "the WebView2 runtime refused the bridge script");
                    return S_OK;
                }
                added();
                return S_OK;
            })
            .get());
    if (FAILED(hr))
        fail_without_runtime(shell, "the WebView2 runtime refused the bridge script");
}

} // namespace veltrane::shell

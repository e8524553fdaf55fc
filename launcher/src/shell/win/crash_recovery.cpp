// When the page's render process ends, or the browser process behind the whole web view, the
// window would stay on a dead page. The core's crash policy decides between loading the page
// again (for a lost browser process: a new environment and web view) and the restart choice.
#include "shell/shell_start.hpp"
#include "shell/win/win_shell.hpp"

namespace veltrane::shell {
namespace {

void make_new_web_view(WinShell& shell) {
    if (shell.controller)
        shell.controller->Close();
    shell.web_view.reset();
    shell.controller.reset();
    shell.environment.reset();
    create_web_view(shell, [&shell] {
        recover_from_crashes(shell);
        shell.web_view->Navigate(widen(start_address(shell)).c_str());
    });
}

} // namespace

void recover_from_crashes(WinShell& shell) {
    EventRegistrationToken token;
    shell.web_view->add_ProcessFailed(
        Handler<ICoreWebView2ProcessFailedEventHandler>::make(
            IID_ICoreWebView2ProcessFailedEventHandler,
            [&shell](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
                if (shell.finished || FAILED(args->get_ProcessFailedKind(&kind)))
                    return S_OK;
                const bool browser =
                    kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
                if (!browser && kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED &&
                    kind != COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
                    return S_OK; // frames, GPU and utility processes: the runtime recovers
                switch (after_page_crash(shell)) {
                case CrashStep::reload:
                    // Not from inside the failed web view's own event.
                    shell.run_on_main([&shell, browser] {
                        if (shell.finished)
                            return;
                        if (browser)
                            make_new_web_view(shell);
                        else if (shell.web_view)
                            shell.web_view->Reload();
                    });
                    break;
                case CrashStep::offer_restart:
                    offer_restart(shell);
                    break;
                }
                return S_OK;
            })
            .get(),
        &token);
}

} // namespace veltrane::shell

/*
 * Chooses between reloading the page and offering a restart after the page's process ends. Reloads
 * are counted in the shell, so with max_page_reloads at 3, the fourth end offers the restart
 * dialog.
 */
#include "shell/crash_policy.hpp"

#include <cstdio>

namespace veltrane::shell {

CrashStep after_page_crash(Shell& shell) {
    // A line in the log: the window itself shows a lost page only as a reload.
    if (shell.page_reloads < max_page_reloads) {
        ++shell.page_reloads;
        std::fprintf(stderr,
                     "[launcher] the page's process ended; loading the page again (%d of %d)\n",
                     shell.page_reloads, max_page_reloads);
        return CrashStep::reload;
    }
    std::fprintf(stderr, "[launcher] the page's process ended again; offering a restart\n");
    return CrashStep::offer_restart;
}

MessageRequest restart_choice(const Shell& shell) {
    MessageRequest request;
    request.kind = MessageRequest::Kind::error;
    request.buttons = MessageRequest::Buttons::ok_cancel;
    // The title is the product name; accept maps to Restart and decline to Quit.
    request.title = shell.context.product_name;
    request.message = "The launcher's window stopped working.";
    request.detail = "Restart the launcher to try again, or quit.";
    request.accept_label = "Restart";
    request.decline_label = "Quit";
    return request;
}

void offer_restart(Shell& shell) {
    PageView* view = shell.view;
    // The callback captures the view, not the shell. exit(0) follows restart() in both cases, so a
    // restart also ends this run.
    view->show_message(restart_choice(shell), [view](bool restart) {
        if (restart)
            view->restart();
        view->exit(0);
    });
}

} // namespace veltrane::shell

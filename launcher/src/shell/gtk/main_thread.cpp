#include "shell/gtk/main_thread.hpp"

#include <glib.h>

namespace veltrane::shell {
namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void destroy(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

void run_on_main(std::function<void()> work) {
    // Only the thread iterating the default context owns it; g_main_context_invoke would also run
    // the work on a worker thread that happens to acquire the context between iterations.
    if (g_main_context_is_owner(g_main_context_default())) {
        work();
        return;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(work)),
                    destroy);
}

} // namespace veltrane::shell

#pragma once
// Hands work to the GTK main thread, from any thread.

#include <functional>

namespace veltrane::shell {

// Runs `work` on the main thread: at once when called there inside the loop, otherwise from an
// idle callback of the default main context.
void run_on_main(std::function<void()> work);

} // namespace veltrane::shell

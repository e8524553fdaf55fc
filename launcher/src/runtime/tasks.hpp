#pragma once
// The async runtime: commands and background work run as tasks on worker threads; blocking file
// work goes to a pool of its own. Both pools start threads on demand (a task never waits for a busy
// worker) and let idle threads end after a while.

#include <functional>

namespace veltrane::runtime {

// Runs `task` on a worker thread of the async runtime. Never runs it on the calling thread.
void spawn(std::function<void()> task);

// Runs `task` on the blocking-work pool (file deletion, temporary-file writes).
void spawn_blocking(std::function<void()> task);

} // namespace veltrane::runtime

#pragma once
// A pool of at most a fixed number of worker threads with a queue: a task that finds every worker
// busy waits for one, so a flood of calls costs queue entries, not threads and descriptors.
// Threads start when a task finds none idle and end after a while without work, all but the
// first one, which stays until the process ends: once the pool has started, a task always has a
// worker to wait for, even when the system refuses every further thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>
#include <string>

namespace veltrane::runtime {

// Starts a detached thread that runs `body`; fails with the system's reason and runs nothing.
using ThreadStarter = std::function<std::expected<void, std::string>(std::function<void()> body)>;
std::expected<void, std::string> start_detached_thread(std::function<void()> body);

struct PoolLimits {
    std::size_t max_workers = 1;
    std::chrono::milliseconds idle_end = std::chrono::seconds(60); // for every worker but the first
};

class WorkerPool {
  public:
    explicit WorkerPool(PoolLimits limits, ThreadStarter starter = start_detached_thread);
    // Waits for the queued tasks to run and the workers to end.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Starts the worker that stays, unless one runs.
    std::expected<void, std::string> start();

    // Queues `task` and starts a worker for it when none is idle and the bound allows. Fails (the
    // task is dropped and never runs) only when the pool has no worker and none can be started.
    std::expected<void, std::string> submit(std::function<void()> task);

    struct Counts {
        std::size_t workers = 0; // threads of the pool that run
        std::size_t queued = 0;  // tasks waiting for a worker
    };
    Counts counts();

  private:
    PoolLimits limits_;
    ThreadStarter starter_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable gone_;
    std::deque<std::function<void()>> queue_;
    std::size_t workers_ = 0;
    std::size_t idle_ = 0;
    bool has_keeper_ = false;
    bool stopping_ = false;

    // Called with the mutex held; counts the worker before it runs.
    std::expected<void, std::string> start_worker(std::unique_lock<std::mutex>& lock);
    void work(bool keeper);
};

} // namespace veltrane::runtime

/*
 * Runs queued tasks on a bounded set of detached threads. submit queues a task under the mutex and
 * either wakes an idle worker or starts a thread through the starter while fewer than max_workers
 * run. Each worker in work() takes tasks from the front of the queue and runs them with the lock
 * released. The first worker started when no keeper exists never times out, the others end after
 * idle_end without work, and the destructor waits on gone_ until workers_ drops to zero.
 */
#include "runtime/worker_pool.hpp"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace veltrane::runtime {
namespace {

// Catches every exception, so a throwing task is only logged and its worker goes on to the next
// task.
void run_guarded(std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[launcher] task ended on an internal fault: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "[launcher] task ended on an internal fault\n");
    }
}

} // namespace

std::expected<void, std::string> start_detached_thread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return {};
    } catch (const std::system_error& e) {
        return std::unexpected("no worker thread could be started: " + e.code().message());
    }
}

WorkerPool::WorkerPool(PoolLimits limits, ThreadStarter starter)
    : limits_(limits), starter_(std::move(starter)) {
    // With a zero bound, submit would never start a worker and every task would wait forever.
    if (limits_.max_workers == 0)
        limits_.max_workers = 1;
}

WorkerPool::~WorkerPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    gone_.wait(lock, [&] { return workers_ == 0; });
}

std::expected<void, std::string> WorkerPool::start_worker(std::unique_lock<std::mutex>&) {
    bool keeper = !has_keeper_;
    ++workers_;
    has_keeper_ = true;
    auto started = starter_([this, keeper] { work(keeper); });
    if (!started) {
        --workers_;
        // Restores the flag: false when this start was to be the keeper, true when a keeper
        // already existed.
        has_keeper_ = !keeper;
    }
    return started;
}

std::expected<void, std::string> WorkerPool::start() {
    std::unique_lock lock(mutex_);
    if (has_keeper_)
        return {};
    return start_worker(lock);
}

std::expected<void, std::string> WorkerPool::submit(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    // Each queued task already has an idle worker to take it, for example 2 idle and 2 queued, so
    // a wakeup is enough and no thread is started.
    if (idle_ >= queue_.size()) {
        wake_.notify_one();
        return {};
    }
    if (workers_ >= limits_.max_workers)
        return {}; // a busy worker takes it when it is done
    auto started = start_worker(lock);
    if (started || workers_ > 0)
        return {}; // without a new thread the task waits for one that runs
    queue_.pop_back();
    return started;
}

WorkerPool::Counts WorkerPool::counts() {
    std::lock_guard lock(mutex_);
    return {workers_, queue_.size()};
}

void WorkerPool::work(bool keeper) {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            ++idle_;
            bool timed_out = false;
            if (keeper)
                wake_.wait(lock);
            else
                timed_out = wake_.wait_for(lock, limits_.idle_end) == std::cv_status::timeout;
            --idle_;
            // Only a non-keeper can time out; it ends when idle_end passed with nothing queued,
            // and any other wakeup sends it back to waiting.
            if (timed_out && queue_.empty())
                break;
        }
        if (queue_.empty())
            break;
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        run_guarded(task);
        task = nullptr; // what the task holds goes before the worker counts as idle
        lock.lock();
    }
    if (keeper)
        has_keeper_ = false;
    if (--workers_ == 0)
        gone_.notify_all();
}

} // namespace veltrane::runtime

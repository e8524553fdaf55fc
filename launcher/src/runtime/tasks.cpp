#include "runtime/tasks.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace veltrane::runtime {
namespace {

// A pool that grows whenever no worker is idle, so no task waits behind another, and whose
// threads end after a minute without work.
class Pool {
  public:
    void submit(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(task));
        if (static_cast<std::size_t>(idle_) >= queue_.size()) {
            wake_.notify_one();
            return;
        }
        std::thread([this] { work(); }).detach();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    int idle_ = 0; // workers waiting for a task

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (queue_.empty()) {
                ++idle_;
                auto status = wake_.wait_for(lock, std::chrono::seconds(60));
                --idle_;
                if (status == std::cv_status::timeout && queue_.empty())
                    return;
            }
            auto task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            run(task);
            lock.lock();
        }
    }

    static void run(std::function<void()>& task) {
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[launcher] task ended on an internal fault: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[launcher] task ended on an internal fault\n");
        }
    }
};

Pool& workers() {
    static Pool* pool = new Pool; // lives until exit; detached threads may still use it
    return *pool;
}

Pool& blocking_workers() {
    static Pool* pool = new Pool;
    return *pool;
}

} // namespace

void spawn(std::function<void()> task) {
    workers().submit(std::move(task));
}

void spawn_blocking(std::function<void()> task) {
    blocking_workers().submit(std::move(task));
}

} // namespace veltrane::runtime

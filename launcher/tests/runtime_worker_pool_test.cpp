// The runtime's bounded pools: never more workers than the bound, tasks beyond it queued, and a
// thread the system refuses turned into an error value (or a wait for a worker that runs).

#include "runtime/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <vector>

namespace veltrane::runtime {
namespace {

using namespace std::chrono_literals;

// Starts real threads for the first `allowed` calls, then refuses as the system does.
struct RationedStarter {
    // Shared so that every copy of the starter draws on one ration, and so the const call operator
    // can still count it down.
    std::shared_ptr<std::atomic<int>> left;
    explicit RationedStarter(int allowed) : left(std::make_shared<std::atomic<int>>(allowed)) {}
    std::expected<void, std::string> operator()(std::function<void()> body) const {
        // fetch_sub returns the value before the decrement: with allowed = 1 the first call sees 1
        // and starts a thread, the second sees 0 and refuses, and later calls see -1, -2 and so
        // on, which the <= 0 test still refuses.
        if (left->fetch_sub(1) <= 0)
            return std::unexpected(std::string("no worker thread could be started: Resource "
                                               "temporarily unavailable"));
        // Within the ration the body goes to start_detached_thread, and its result is passed on
        // unchanged.
        return start_detached_thread(std::move(body));
    }
};

TEST(WorkerPool, NeverRunsMoreTasksAtOnceThanItsBoundAndRunsThemAll) {
    constexpr int tasks = 40;
    std::atomic<int> running{0}, most{0}, done{0};
    std::promise<void> all_done;
    {
        WorkerPool pool({.max_workers = 3});
        for (int i = 0; i < tasks; ++i)
            ASSERT_TRUE(pool.submit([&] {
                int now = ++running;
                // Raises `most` to `now` only when `now` is larger; a failed compare_exchange_weak
                // reloads `seen`, so the loop ends once `most` is at least `now` or the exchange
                // succeeds.
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);)
                    ;
                std::this_thread::sleep_for(2ms);
                --running;
                if (++done == tasks)
                    all_done.set_value();
            }));
        // Checked right after submitting, while most of the 40 tasks are still queued or running.
        EXPECT_LE(pool.counts().workers, 3u);
        // The wait sits inside the block so that the pool is destroyed only after every task has
        // run, since the tasks hold the test's locals by reference.
        ASSERT_EQ(all_done.get_future().wait_for(60s), std::future_status::ready);
    }
    EXPECT_EQ(done, tasks);
    // Exactly 3, not just at most 3: forty tasks of 2 ms each are expected to fill every worker
    // the bound allows.
    EXPECT_EQ(most, 3);
}

TEST(WorkerPool, AThreadTheSystemRefusesIsAnErrorWhenNoWorkerRuns) {
    // A ration of 0 refuses the first thread, so this pool never has a worker.
    WorkerPool pool({.max_workers = 4}, RationedStarter(0));
    bool ran = false;
    auto r = pool.submit([&] { ran = true; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "no worker thread could be started: Resource temporarily unavailable");
    EXPECT_EQ(pool.counts().queued, 0u); // dropped, not left to run some day
    // The ration stays spent, so starting the pool fails as well.
    EXPECT_FALSE(pool.start());
    EXPECT_FALSE(ran);
}

TEST(WorkerPool, WithoutFurtherThreadsTasksWaitForTheWorkerThatRuns) {
    std::vector<int> order;
    std::mutex order_lock;
    std::promise<void> busy, release, last_ran;
    auto released = release.get_future().share();
    {
        // A ration of 1: the first submit gets the only worker, and every later thread is refused.
        WorkerPool pool({.max_workers = 4}, RationedStarter(1));
        ASSERT_TRUE(pool.submit([&] {
            busy.set_value();
            released.wait();
        }));
        // Waits until the first task holds the single worker, so the three tasks after it have to
        // queue.
        ASSERT_EQ(busy.get_future().wait_for(60s), std::future_status::ready);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(pool.submit([&, i] {
                std::lock_guard hold(order_lock);
                order.push_back(i);
                if (i == 2)
                    last_ran.set_value();
            }));
        EXPECT_EQ(pool.counts().workers, 1u);
        // Refused threads are not errors here because a worker runs; the three tasks wait in the
        // queue for it.
        EXPECT_EQ(pool.counts().queued, 3u);
        release.set_value();
        ASSERT_EQ(last_ran.get_future().wait_for(60s), std::future_status::ready);
    }
    // The single worker takes the queued tasks in the order they were submitted.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerPool, IdleWorkersEndButTheFirstOneStays) {
    // Workers idle for 20 ms may end.
    WorkerPool pool({.max_workers = 4, .idle_end = 20ms});
    std::promise<void> release, four_started, four_done;
    auto released = release.get_future().share();
    std::atomic<int> started{0}, done{0};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pool.submit([&] {
            if (++started == 4)
                four_started.set_value();
            released.wait();
            if (++done == 4)
                four_done.set_value();
        }));
    // All four tasks block on `released` at the same moment, which forces the pool to four
    // workers.
    ASSERT_EQ(four_started.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(pool.counts().workers, 4u);
    release.set_value();
    ASSERT_EQ(four_done.get_future().wait_for(60s), std::future_status::ready);
    auto until = std::chrono::steady_clock::now() + 60s;
    // Polls for up to 60 s for idle workers to end, rather than guessing a fixed sleep.
    while (pool.counts().workers > 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(pool.counts().workers, 1u);
    std::promise<void> ran;
    // The worker that stays still takes new work.
    ASSERT_TRUE(pool.submit([&] { ran.set_value(); }));
    EXPECT_EQ(ran.get_future().wait_for(60s), std::future_status::ready);
}

} // namespace
} // namespace veltrane::runtime

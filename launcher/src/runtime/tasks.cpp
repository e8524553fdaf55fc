/*
 * Maps the lanes onto three process-wide WorkerPools sized by quick_workers, slow_workers and
 * blocking_workers: spawn picks the quick or slow pool, the blocking calls use the third, and
 * start brings up each pool's first worker.
 */
#include "runtime/tasks.hpp"

#include "runtime/worker_pool.hpp"

#include <cstdio>

namespace veltrane::runtime {
namespace {

// The pools live until exit: their workers are detached and may still use them then.
WorkerPool& quick_pool() {
    static auto* pool = new WorkerPool({.max_workers = quick_workers});
    return *pool;
}

WorkerPool& slow_pool() {
    static auto* pool = new WorkerPool({.max_workers = slow_workers});
    return *pool;
}

WorkerPool& blocking_pool() {
    static auto* pool = new WorkerPool({.max_workers = blocking_workers});
    return *pool;
}

} // namespace

std::expected<void, std::string> start() {
    // Pools start in the order quick, slow, blocking; the first failure is returned, and any later
    // pool stays unstarted until its first task arrives.
    for (WorkerPool* pool : {&quick_pool(), &slow_pool(), &blocking_pool()})
        if (auto r = pool->start(); !r)
            return r;
    return {};
}

std::expected<void, std::string> spawn(Lane lane, std::function<void()> task) {
    return (lane == Lane::quick ? quick_pool() : slow_pool()).submit(std::move(task));
}

std::expected<void, std::string> try_spawn_blocking(std::function<void()> task) {
    return blocking_pool().submit(std::move(task));
}

void spawn_blocking(std::function<void()> task) {
    if (auto r = blocking_pool().submit(std::move(task)); !r)
        std::fprintf(stderr, "[launcher] blocking work dropped: %s\n", r.error().c_str());
}

} // namespace veltrane::runtime

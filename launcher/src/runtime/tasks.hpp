#pragma once
// The async runtime: commands and background work run as tasks on bounded pools of worker
// threads, each with a queue. Quick work (the page's polls: status, progress, settings) has a lane
// of its own, so that it never waits behind slow work (network calls, waits for other work,
// deletions), which is bounded too: a flood of slow calls queues up instead of taking a thread
// and a socket each. Blocking file work goes to a third pool.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace veltrane::runtime {

enum class Lane {
    quick, // ends in bounded time without the network
    slow,  // anything else
};

// Workers of each pool at most: the page runs a handful of slow calls at once (a download, an
// update check, the news, a sign-in), polls one quick command at a time, and a download keeps up
// to four files' writes going.
inline constexpr std::size_t quick_workers = 4;
inline constexpr std::size_t slow_workers = 16;
inline constexpr std::size_t blocking_workers = 8;

// Starts the worker that each pool keeps until the process ends. The launcher calls it at
// start-up; a pool that was not started starts its own with its first task.
std::expected<void, std::string> start();

// Runs `task` on a worker thread of `lane`, never on the calling thread. Fails, and the task never
// runs, only when the lane has no worker and the system refuses a new thread.
std::expected<void, std::string> spawn(Lane lane, std::function<void()> task);

// Runs `task` on the blocking-work pool (file deletion, temporary-file writes); fails as spawn.
std::expected<void, std::string> try_spawn_blocking(std::function<void()> task);

// The same for a caller that has no way to take a failure. Once start() has run, the pool always
// has a worker for the task to wait for, so it cannot fail; before that, a task for which the
// system refuses the pool's first thread is dropped with a line on standard error.
void spawn_blocking(std::function<void()> task);

} // namespace veltrane::runtime

/*
 * Lets one piece of game work run at a time in this process, and can also hold a lock file that
 * keeps other processes off the same folder. begin_game_work checks and fills the shared running
 * slot under one mutex, gives the run a number and returns a move-only lease. The lease's
 * destructor clears the slot, records how the work ended in a short list of endings and wakes
 * every waiter. wait_for_game_work sleeps until its run leaves the slot, then looks that run up
 * among the endings.
 */
#include "commands/game_work/game_work_guard.hpp"

#include "platform/files.hpp"

#include <condition_variable>
#include <deque>
#include <fmt/format.h>
#include <mutex>

namespace veltrane {
namespace {

// One finished run: its number paired with its kind of work and its result, as followers receive
// it.
struct Ended {
    std::uint32_t run;
    EndedGameWork how;
};

// How many ended runs stay known: enough for a follower that wakes after a later run has ended.
constexpr std::size_t kept_endings = 8;

// State shared by every thread and guarded by lock. running is empty between pieces of work, and
// last_run is pre-incremented, so the first run is number 1.
struct GuardState {
    std::mutex lock;
    std::condition_variable ended;
    std::optional<RunningGameWork> running;
    std::uint32_t last_run = 0;
    std::deque<Ended> endings;
};

// A function-local static: built on first use, one per process.
GuardState& guard() {
    static GuardState state;
    return state;
}

// Picks the text from the pair of works; for example, a running download with an asked uninstall
// gives uninstall_during_download, and while an install-folder change runs every request gets the
// same text.
const char* refusal(GameWork running, GameWork asked) {
    switch (running) {
    case GameWork::download:
        return asked == GameWork::download    ? download_already_running
               : asked == GameWork::uninstall ? uninstall_during_download
                                              : install_path_during_download;
    case GameWork::uninstall:
        return asked == GameWork::download    ? download_during_uninstall
               : asked == GameWork::uninstall ? uninstall_already_running
                                              : install_path_during_uninstall;
    case GameWork::install_path:
        break;
    }
    return work_during_install_path;
}

// A linear search over at most kept_endings entries; it returns null once a run has been pushed
// out of the list.
const Ended* find_ending(const GuardState& g, std::uint32_t run) {
    for (const auto& e : g.endings)
        if (e.run == run)
            return &e;
    return nullptr;
}

// The work a lock file's note names; a note not (or not yet) written counts as a download, the
// work that holds a folder longest.
GameWork work_of_note(std::string_view note) {
    // Only the exact names that game_work_name writes match; any other note falls through to
    // download.
    for (GameWork work : {GameWork::uninstall, GameWork::install_path})
        if (note == game_work_name(work))
            return work;
    return GameWork::download;
}

} // namespace

GameWorkLease::GameWorkLease(GameWorkLease&& other) noexcept
    : work_(other.work_), run_(other.run_), result_(std::move(other.result_)),
      folder_lock_(std::move(other.folder_lock_)) {
    // The moved-from lease must not clear the guard in its destructor; the new lease's held_ keeps
    // its default of true.
    other.held_ = false;
}

void GameWorkLease::release_folder_lock() {
    // Emptying the optional frees the folder for other processes; the destructor's later reset
    // then does nothing.
    folder_lock_.reset();
}

GameWorkLease::~GameWorkLease() {
    if (!held_)
        return;
    // The folder goes first: once this process's guard is free, its next work must find the
    // folder free too.
    folder_lock_.reset();
    auto& g = guard();
    {
        std::lock_guard hold(g.lock);
        g.running.reset();
        // A lease dropped without a call to finish records a failure text, so a follower always
        // gets a result.
        g.endings.push_back(
            {run_,
             {work_, result_.value_or(std::unexpected(std::string("The work ended early.")))}});
        // Keeps at most kept_endings entries: the ninth ending pushes out the oldest.
        if (g.endings.size() > kept_endings)
            g.endings.pop_front();
    }
    // Notified after the mutex is released, so woken waiters can take it at once.
    g.ended.notify_all();
}

void GameWorkLease::finish(GameWorkResult result) {
    result_ = std::move(result);
}

void GameWorkLease::finish(const std::expected<void, std::string>& result) {
    // Success becomes an empty text, the result that work other than a download reports.
    result_ = result ? GameWorkResult(std::string()) : std::unexpected(result.error());
}

std::expected<GameWorkLease, std::string> begin_game_work(GameWork work) {
    auto& g = guard();
    std::lock_guard hold(g.lock);
    if (g.running)
        return std::unexpected(refusal(g.running->work, work));
    // The check and the claim happen under one lock, so two callers cannot both pass.
    g.running = RunningGameWork{work, ++g.last_run};
    return GameWorkLease(work, g.last_run);
}

std::expected<GameWorkLease, std::string> begin_game_work(GameWork work,
                                                          const std::filesystem::path& lock_file) {
    auto& g = guard();
    std::lock_guard hold(g.lock);
    if (g.running)
        return std::unexpected(refusal(g.running->work, work));
    // A failure here is ignored, because the open that follows reports it.
    if (lock_file.has_parent_path())
        (void)platform::create_directories(lock_file.parent_path()); // the open reports it
    auto folder = platform::try_lock_file(lock_file);
    // The file opened but the lock was not taken, so another process holds the folder, and the
    // kind of work it wrote picks the refusal.
    if (folder && !*folder)
        return std::unexpected(refusal(work_of_note(platform::read_lock_note(lock_file)), work));
    if (folder)
        (void)(*folder)->write_note(game_work_name(work)); // only others' refusal texts need it
    g.running = RunningGameWork{work, ++g.last_run};
    GameWorkLease lease(work, g.last_run);
    if (folder)
        lease.folder_lock_ = std::move(**folder);
    return lease;
}

std::optional<RunningGameWork> running_game_work() {
    auto& g = guard();
    std::lock_guard hold(g.lock);
    return g.running;
}

std::expected<EndedGameWork, std::string> wait_for_game_work(std::uint32_t run) {
    auto& g = guard();
    std::unique_lock hold(g.lock);
    // Returns at once for a run that is not the running one, whether it ended or was never issued;
    // after that, only the list of endings decides.
    g.ended.wait(hold, [&] { return !g.running || g.running->run != run; });
    if (const Ended* e = find_ending(g, run))
        return e->how;
    return std::unexpected(fmt::format("No game work {} is known.", run));
}

const char* game_work_name(GameWork work) {
    switch (work) {
    case GameWork::download:
        return "download";
    case GameWork::uninstall:
        return "uninstall";
    case GameWork::install_path:
        break;
    }
    // install_path breaks out of the switch, so every path of the function returns a name.
    return "install_path";
}

} // namespace veltrane

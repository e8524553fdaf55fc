/*
 * Keeps one process-wide counter for game work. A download claims it only from idle, uninstalls
 * count up while no download holds it, and each lease gives its share back when destroyed.
 */
#include "commands/running/game_work_guard.hpp"

#include <atomic>

namespace veltrane {
namespace {

// -1: a download runs; 0: nothing; n > 0: n uninstalls run.
std::atomic<int> game_work{0};

} // namespace

GameWorkLease::GameWorkLease(GameWorkLease&& other) noexcept : work_(other.work_) {
    // The moved-from lease no longer releases, so the work is counted back exactly once.
    other.held_ = false;
}

GameWorkLease::~GameWorkLease() {
    if (!held_)
        return;
    if (work_ == GameWork::download)
        game_work.store(0);
    else
        game_work.fetch_sub(1);
}

std::expected<GameWorkLease, std::string> begin_game_work(GameWork work) {
    if (work == GameWork::download) {
        int idle = 0;
        // On failure the current value is loaded into idle, and its sign picks the refusal text.
        if (game_work.compare_exchange_strong(idle, -1))
            return GameWorkLease(work);
        return std::unexpected(idle < 0 ? download_already_running : download_during_uninstall);
    }
    int state = game_work.load();
    do {
        if (state < 0)
            return std::unexpected(uninstall_during_download);
    } while (!game_work.compare_exchange_weak(state, state + 1));
    return GameWorkLease(work);
}

} // namespace veltrane

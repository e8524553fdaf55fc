#pragma once
// One download at a time, and no uninstall under it: a download owns the staging folder, the
// progress counters and the install folder until it ends. Uninstalls may overlap each other.

#include <expected>
#include <string>

namespace veltrane {

enum class GameWork { download, uninstall };

inline constexpr const char* download_already_running =
    "A game download is already running. Wait for it to finish.";
inline constexpr const char* uninstall_during_download =
    "Wait for the game download to finish before uninstalling.";
inline constexpr const char* download_during_uninstall =
    "The game is being uninstalled. Wait for it to finish before downloading.";

// Held for as long as the work runs; released when it goes out of scope.
class GameWorkLease {
  public:
    GameWorkLease(GameWorkLease&& other) noexcept;
    GameWorkLease& operator=(GameWorkLease&&) = delete;
    GameWorkLease(const GameWorkLease&) = delete;
    GameWorkLease& operator=(const GameWorkLease&) = delete;
    ~GameWorkLease();

  private:
    friend std::expected<GameWorkLease, std::string> begin_game_work(GameWork work);
    explicit GameWorkLease(GameWork work) : work_(work) {}
    GameWork work_;
    bool held_ = true;
};

// The process-wide guard: refuses a download while any game work runs, and an uninstall while
// a download runs, each with its text above.
std::expected<GameWorkLease, std::string> begin_game_work(GameWork work);

} // namespace veltrane

#pragma once
// One piece of game work at a time: a download owns the staging folder, the progress counters and
// the install folder until it ends; an uninstall deletes that folder; a change of the install
// folder would send a running download's files to one folder and the status check to another.
// Each piece of work gets a run number, so that a page that opens while it runs can follow it to
// its end. Work on an install folder also holds that folder's lock file, which keeps out every
// other launcher process and which the system drops when the holder ends, however it ends.

#include "platform/file_lock.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrane {

enum class GameWork { download, uninstall, install_path };

inline constexpr const char* download_already_running =
    "A game download is already running. Wait for it to finish.";
inline constexpr const char* uninstall_during_download =
    "Wait for the game download to finish before uninstalling.";
inline constexpr const char* download_during_uninstall =
    "The game is being uninstalled. Wait for it to finish before downloading.";
inline constexpr const char* uninstall_already_running =
    "The game is already being uninstalled. Wait for it to finish.";
inline constexpr const char* install_path_during_download =
    "Wait for the game download to finish before changing the install folder.";
inline constexpr const char* install_path_during_uninstall =
    "Wait for the uninstall to finish before changing the install folder.";
inline constexpr const char* work_during_install_path =
    "The install folder is being changed. Wait for it to finish.";

// The answer a piece of work ended with: the download's version text, an empty text for the
// others, or the failure text.
using GameWorkResult = std::expected<std::string, std::string>;

// Held for as long as the work runs; released when it goes out of scope.
class GameWorkLease {
  public:
    GameWorkLease(GameWorkLease&& other) noexcept;
    GameWorkLease& operator=(GameWorkLease&&) = delete;
    GameWorkLease(const GameWorkLease&) = delete;
    GameWorkLease& operator=(const GameWorkLease&) = delete;
    ~GameWorkLease();

    // Records how the work ended, for those who follow it; kept until the lease is released.
    void finish(GameWorkResult result);
    void finish(const std::expected<void, std::string>& result);

    // Lets other processes at the folder before the work ends (this process's guard stays), for
    // work that is done with the folder and goes on to delete the lock file's own folder.
    void release_folder_lock();

  private:
    friend std::expected<GameWorkLease, std::string> begin_game_work(GameWork work);
    friend std::expected<GameWorkLease, std::string>
    begin_game_work(GameWork work, const std::filesystem::path& lock_file);
    GameWorkLease(GameWork work, std::uint32_t run) : work_(work), run_(run) {}
    GameWork work_;
    std::uint32_t run_;
    std::optional<GameWorkResult> result_;
    std::optional<platform::FileLock> folder_lock_;
    bool held_ = true;
};

// The process-wide guard: refuses any game work while another runs, with the texts above.
std::expected<GameWorkLease, std::string> begin_game_work(GameWork work);

// The same, and the lock file `lock_file` besides (its folder is made when missing): work that
// another process holds is refused with the same texts, by the kind of work the holder wrote into
// the file. When the file cannot be made or opened (the launcher's data folder is unusable), the
// work goes on under this process's guard alone; its own steps report what is wrong there.
std::expected<GameWorkLease, std::string> begin_game_work(GameWork work,
                                                          const std::filesystem::path& lock_file);

struct RunningGameWork {
    GameWork work;
    std::uint32_t run;
};
// The work that runs now, if any.
std::optional<RunningGameWork> running_game_work();

struct EndedGameWork {
    GameWork work;
    GameWorkResult result;
};
// Waits for run `run` to end and answers how it ended. Fails at once when that run is neither
// running nor among the last ones that ended.
std::expected<EndedGameWork, std::string> wait_for_game_work(std::uint32_t run);

const char* game_work_name(GameWork work);

} // namespace veltrane

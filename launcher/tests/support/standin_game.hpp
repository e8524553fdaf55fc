#pragma once
// The stand-in program (tests/programs/standin_game.cpp) placed into test folders, and what it
// recorded when it ran. Every stand-in that recorded itself in a watched folder is killed when the
// watcher goes.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::test {

struct StandinRecord {
    std::string name; // the file name it ran under
    int pid = 0;
    int argc = 0;
    std::string cwd;
    std::map<std::string, std::string> env;
};

// Copies the stand-in into `dir` under `name` (Veltrane.exe by default).
std::filesystem::path place_standin(const std::filesystem::path& dir,
                                    const std::string& name = "Veltrane.exe");

// Polls `condition` every 20 ms until it holds or `limit` has passed.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::seconds(10));

// What the system says when the folder `folder` is started as a program: "Permission denied" on
// Linux; on Windows the message for CreateProcessW's own error (real Windows: access denied; wine:
// invalid handle).
std::string folder_start_error(const std::filesystem::path& folder);

class StandinWatch {
  public:
    explicit StandinWatch(std::filesystem::path dir) : dir_(std::move(dir)) {}
    ~StandinWatch();
    StandinWatch(const StandinWatch&) = delete;
    StandinWatch& operator=(const StandinWatch&) = delete;

    // The complete records in the folder, oldest pid first.
    std::vector<StandinRecord> records() const;
    // Waits (bounded) until at least `count` records are there.
    std::vector<StandinRecord> wait_for(std::size_t count) const;
    // Kills every recorded stand-in that still runs (a pid that now names another program is left).
    void kill_all() const;

  private:
    std::filesystem::path dir_;
};

} // namespace veltrane::test

#pragma once
// An exclusive lock on a file that the system drops when its holder ends, however it ends (a kill
// included): flock on Linux, LockFileEx on Windows. It keeps out only those who ask for it, other
// processes and other openings in the same process alike. The file also carries a short note by
// the holder (what it does), which those it keeps out can read.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::platform {

class FileLock {
  public:
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock(); // releases the lock

    // Replaces the note in the lock file.
    std::expected<void, std::string> write_note(std::string_view note);

  private:
    friend std::expected<std::optional<FileLock>, std::string>
    try_lock_file(const std::filesystem::path& path);
#ifdef _WIN32
    using Native = void*; // HANDLE
    static constexpr Native none = nullptr;
#else
    using Native = int;
    static constexpr Native none = -1;
#endif
    explicit FileLock(Native native) : native_(native) {}
    void release();
    Native native_ = none;
};

// Takes the lock of `path`, creating the file (not its folder) when it is missing; none, at once,
// when another holder has it; an error with the system's message when the file cannot be made
// or opened. The file stays after the lock goes. Child processes never inherit it.
std::expected<std::optional<FileLock>, std::string>
try_lock_file(const std::filesystem::path& path);

// The note that the lock file holds; empty when there is none or it cannot be read.
std::string read_lock_note(const std::filesystem::path& path);

} // namespace veltrane::platform

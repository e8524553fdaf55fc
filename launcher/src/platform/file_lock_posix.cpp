/*
 * Holds an exclusive advisory flock on a lock file for as long as a FileLock owns the descriptor,
 * and lets the holder write a short note into that file that other processes read without taking
 * the lock. try_lock_file opens or creates the file and tries the lock without waiting. It returns
 * an owning FileLock, an empty optional when another opening holds the lock, or the system's
 * message. Moving a FileLock passes the descriptor on and leaves the source empty, so only one
 * object ever closes it, and closing it drops the lock.
 */
#include "platform/file_lock.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace veltrane::platform {

FileLock::FileLock(FileLock&& other) noexcept : native_(other.native_) {
    // Marking the source empty keeps its destructor from closing the descriptor that is now owned
    // here.
    other.native_ = none;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // Releasing first drops any lock this object already held before it takes over the other
        // one.
        release();
        native_ = other.native_;
        other.native_ = none;
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (native_ == none)
        return;
    ::close(native_); // the lock belongs to this opening of the file and goes with it
    native_ = none;
}

std::expected<void, std::string> FileLock::write_note(std::string_view note) {
    // Truncating first means a shorter note leaves no tail of the previous one, and pwrite at
    // explicit offsets does not depend on the file position.
    if (::ftruncate(native_, 0) != 0)
        return std::unexpected(system_message(errno));
    std::size_t done = 0;
    while (done < note.size()) {
        ssize_t n =
            ::pwrite(native_, note.data() + done, note.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of zero ends the loop as a failure, so it cannot repeat forever.
        if (n <= 0)
            return std::unexpected(system_message(errno));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::expected<std::optional<FileLock>, std::string>
try_lock_file(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link at the path, and O_CREAT makes the file with mode 0644
    // (less the umask) when it is absent.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return std::unexpected(system_message(errno));
    // Wrapping the descriptor at once means every return below closes it through the destructor,
    // including the busy and error cases.
    FileLock lock(fd);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        // EWOULDBLOCK means another opening holds the lock, which is reported as an empty optional
        // rather than an error.
        if (errno == EWOULDBLOCK)
            return std::optional<FileLock>{};
        return std::unexpected(system_message(errno));
    }
    return std::optional<FileLock>{std::move(lock)};
}

std::string read_lock_note(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    // At most 256 bytes are read from offset 0, so a longer note comes back cut to 256. A file
    // that cannot be opened gives an empty string.
    std::string note(256, '\0');
    ssize_t n = ::pread(fd, note.data(), note.size(), 0);
    ::close(fd);
    // pread returns -1 on failure, so the size falls to 0 then.
    note.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return note;
}

} // namespace veltrane::platform

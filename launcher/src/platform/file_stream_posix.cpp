/*
 * POSIX implementation of InputFile and OutputFile, each a move-only owner of one file descriptor
 * in which -1 means none. open and create return a ready object or the system's message. read and
 * write repeat calls interrupted by a signal, and write loops until every byte is taken. A
 * moved-from object holds -1 and closes nothing. OutputFile::close reports the close error that
 * the destructor would otherwise drop.
 */
#include "platform/file_stream.hpp"
#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace veltrane::platform {

std::expected<InputFile, std::string> InputFile::open(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(system_message(errno));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return InputFile(fd);
}

InputFile::InputFile(InputFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

InputFile& InputFile::operator=(InputFile&& o) noexcept {
    if (this != &o) {
        // The old descriptor is closed before taking the other's, and std::exchange leaves the
        // source at -1.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::expected<std::size_t, std::string> InputFile::read(char* buffer, std::size_t size) {
    for (;;) {
        // A short read is returned as it is, and callers keep reading until they get 0.
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            return std::unexpected(system_message(errno));
    }
}

std::expected<OutputFile, std::string> OutputFile::create(const std::filesystem::path& file) {
    // The mode 0644 is reduced by the umask, and O_TRUNC empties an existing file.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::unexpected(system_message(errno));
    return OutputFile(fd);
}

OutputFile::OutputFile(OutputFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::expected<void, std::string> OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(system_message(errno));
        }
        // After a short write, the bytes that were taken are dropped and the loop sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::string> OutputFile::close() {
    // fd_ becomes -1 before the close, so neither a second close() nor the destructor closes it
    // again, even when this close fails.
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0)
        return std::unexpected(system_message(errno));
    return {};
}

} // namespace veltrane::platform

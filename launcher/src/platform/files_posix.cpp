/*
 * POSIX implementations of the file helpers, which report failures as strerror text. Renames go
 * through rename, and EXDEV, the error for crossing file systems, separates a move that must
 * become a copy from a real failure; move_or_copy_file then falls back to copy_file_bytes. Copies,
 * reads and writes use raw descriptors in loops that retry after EINTR and continue after short
 * reads and writes, and write_file also calls fsync before closing. Each descriptor opened here is
 * closed on every return path.
 */
#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace veltrane::platform {

std::string system_message(int error_number) {
    // strerror's text is copied into the returned string at once.
    return std::strerror(error_number);
}

std::string system_message(const std::error_code& ec) {
    return ec.message();
}

std::optional<std::filesystem::path> own_executable_path() {
    std::error_code ec;
    // /proc/self/exe is the Linux procfs link to the running program. Where it cannot be read, the
    // result is nullopt.
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty())
        return std::nullopt;
    return p;
}

std::expected<void, std::string> rename_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
    // rename replaces an existing file at `to` in one step.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(system_message(errno));
    return {};
}

std::expected<bool, std::string> rename_on_one_device(const std::filesystem::path& from,
                                                      const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // EXDEV means the two paths lie on different file systems, and nothing was moved.
    if (errno == EXDEV)
        return false;
    return std::unexpected(system_message(errno));
}

namespace {

// Writes all `n` bytes: 0, or the error number of the write that failed. After a short write the
// next one says why (ENOSPC, EFBIG, EIO).
int write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A short write advances the pointer and the loop writes the remainder.
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

} // namespace

std::expected<void, std::string> copy_file_bytes(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::unexpected(system_message(errno));
    struct stat st;
    // fstat on the open descriptor reads the mode of the very file that was opened.
    if (::fstat(in, &st) != 0) {
        int err = errno;
        ::close(in);
        return std::unexpected(system_message(err));
    }
    // st_mode & 07777 keeps the permission and setuid, setgid and sticky bits and drops the file
    // type bits. The mode is reduced by the umask and applies only when the file is created, so an
    // existing `to` keeps its own mode.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        return std::unexpected(system_message(err));
    }
    // The copy buffer holds 1 << 20 = 1,048,576 bytes.
    std::vector<char> buf(1 << 20);
    int err = 0;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // n == 0 is the end of the file, which counts as success. errno is saved now, before
            // the close calls can change it.
            err = n < 0 ? errno : 0;
            break;
        }
        if ((err = write_all(out, buf.data(), static_cast<std::size_t>(n))) != 0)
            break;
    }
    ::close(in);
    // A close error counts only when nothing failed earlier, so the first failure is the one
    // reported.
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0)
        return std::unexpected(system_message(err));
    return {};
}

std::expected<void, std::string> move_or_copy_file(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return {};
    if (errno != EXDEV)
        return std::unexpected(system_message(errno));
    // The copy leaves `from` in place.
    return copy_file_bytes(from, to);
}

std::expected<void, std::string> create_directories(const std::filesystem::path& dir) {
    // An empty path is treated as nothing to create.
    if (dir.empty())
        return {};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return std::unexpected(system_message(ec));
    // When the path exists but is not a folder, ENOTDIR's text is reported.
    if (!std::filesystem::is_directory(dir, ec))
        return std::unexpected(system_message(ENOTDIR));
    return {};
}

std::expected<void, std::string> mark_executable(const std::filesystem::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return std::unexpected(system_message(errno));
    mode_t mode = st.st_mode & 07777;
    // Shifting right by 2 moves each r bit onto the x bit of the same class. For example, 0644 has
    // r bits 0444, which shift to 0111 and give 0755; 0600 gives 0700.
    mode |= (mode & 0444) >> 2;
    if (::chmod(file.c_str(), mode) != 0)
        return std::unexpected(system_message(errno));
    return {};
}

bool metadata_readable(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(system_message(errno));
    // Read straight into the text, sized from the file's length (a file that grows meanwhile
    // is still read to its end).
    std::string out;
    struct stat st {};
    std::size_t size =
        ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // The spare byte lets a file of exactly its stat size be read whole, after which the next read
    // returns 0 with no resize. For a 10-byte file the buffer is 11, the first read returns 10,
    // and the next returns 0.
    out.resize(size + 1);
    std::size_t used = 0;
    for (;;) {
        // Doubling when the buffer is full covers files that grew or reported no size, with sizes
        // running 1, 2, 4, 8 and so on.
        if (used == out.size())
            out.resize(out.size() * 2);
        ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            return std::unexpected(system_message(err));
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // This trims the buffer to the bytes actually read, dropping the spare byte.
    out.resize(used);
    return out;
}

std::expected<void, std::string> write_file(const std::filesystem::path& file,
                                            std::string_view bytes) {
    // The mode 0644 is reduced by the umask, and an existing file is truncated.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::unexpected(system_message(errno));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            return std::unexpected(system_message(err));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // fsync returns only after the data has reached the device. On failure, the descriptor is
    // still closed before the error is returned.
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        return std::unexpected(system_message(err));
    }
    if (::close(fd) != 0)
        return std::unexpected(system_message(errno));
    return {};
}

} // namespace veltrane::platform

#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace veltrane::platform {

std::string system_message(int error_number) {
    return std::strerror(error_number);
}

std::string system_message(const std::error_code& ec) {
    return ec.message();
}

std::optional<std::filesystem::path> own_executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty())
        return std::nullopt;
    return p;
}

std::expected<void, std::string> rename_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(system_message(errno));
    return {};
}

std::expected<void, std::string> create_directories(const std::filesystem::path& dir) {
    if (dir.empty())
        return {};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return std::unexpected(system_message(ec));
    if (!std::filesystem::is_directory(dir, ec))
        return std::unexpected(system_message(ENOTDIR));
    return {};
}

std::expected<void, std::string> mark_executable(const std::filesystem::path& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return std::unexpected(system_message(errno));
    mode_t mode = st.st_mode & 07777;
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
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            return std::unexpected(system_message(err));
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::expected<void, std::string> write_file(const std::filesystem::path& file,
                                            std::string_view bytes) {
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

/*
 * POSIX versions of the file-system facts. stat and lstat answer identity, existence and kind;
 * open with fsync flushes a folder; rmdir removes an empty one. Every system failure carries the
 * message for its errno.
 */
#include "platform/file_identity.hpp"
#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane::platform {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat st;
    // stat follows links, so a link and its target share one identity and a dangling link gives
    // none.
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return std::nullopt;
    // weakly_canonical resolves links through the leading part that exists and appends the rest;
    // lexically_normal then clears any "." or ".." left in that appended tail.
    auto out = std::filesystem::weakly_canonical(absolute, ec);
    if (ec)
        return std::nullopt;
    return out.lexically_normal();
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat st;
    // lstat does not follow a link, so a dangling one still counts as present.
    return ::lstat(path.c_str(), &st) == 0;
}

EntryKind entry_kind(const std::filesystem::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return EntryKind::none;
    if (S_ISLNK(st.st_mode))
        return EntryKind::link;
    if (S_ISDIR(st.st_mode))
        return EntryKind::folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::file;
    // Sockets, pipes and devices land here.
    return EntryKind::other;
}

bool is_folder(const std::filesystem::path& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::expected<void, std::string> sync_folder(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(system_message(errno));
    int rc = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    int err = errno;
    ::close(fd);
    if (rc != 0)
        return std::unexpected(system_message(err));
    return {};
}

std::expected<void, std::string> remove_empty_folder(const std::filesystem::path& dir) {
    // rmdir refuses a folder that holds anything and leaves it as it was.
    if (::rmdir(dir.c_str()) != 0)
        return std::unexpected(system_message(errno));
    return {};
}

} // namespace veltrane::platform

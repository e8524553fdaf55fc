/*
 * Creates the download folder with mkdtemp and the package file with an exclusive open. It writes
 * the bytes in a loop until all are taken, then ends with fsync and close on the descriptor kept
 * in PackageFile.
 */
#include "platform/package_file.hpp"

#include "platform/files.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace veltrane::platform {

std::expected<std::filesystem::path, std::string>
make_private_folder(const std::filesystem::path& root) {
    std::error_code ec;
    auto base = root.empty() ? std::filesystem::temp_directory_path(ec) : root;
    if (ec)
        return std::unexpected("Failed to find the temporary folder: " + ec.message());
    std::string pattern = (base / "kess-launcher-update-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern then holds the created folder's path.
    if (!::mkdtemp(pattern.data())) // mode 0700
        return std::unexpected("Failed to create the download folder: " +
                               platform::system_message(errno));
    return std::filesystem::path(pattern);
}

std::expected<PackageFile, std::string> create_package_file(const std::filesystem::path& file) {
    // O_EXCL makes creation fail on any existing entry, a link included. O_CLOEXEC keeps started
    // programs from inheriting the descriptor.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected("Failed to create the package file: " +
                               platform::system_message(errno));
    return PackageFile{fd};
}

std::expected<void, std::string> write_package_bytes(PackageFile& file, std::string_view bytes) {
    while (!bytes.empty()) {
        auto n = ::write(static_cast<int>(file.handle), bytes.data(), bytes.size());
        // A write may take fewer bytes than given or be interrupted; the loop resumes with the
        // rest. A zero count is reported as EIO.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::unexpected("Failed to write the package: " +
                                   platform::system_message(n < 0 ? errno : EIO));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::string> close_package_file(PackageFile& file) {
    if (file.handle < 0)
        return {};
    int fd = static_cast<int>(file.handle);
    // The handle is cleared before closing, so a second call succeeds without touching the
    // descriptor.
    file.handle = -1;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    // A flush error is kept over a close error, and close runs either way.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return std::unexpected("Failed to write the package: " + platform::system_message(error));
    return {};
}

} // namespace veltrane::platform

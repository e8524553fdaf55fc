/*
 * Windows implementation of the same move-only streams over C runtime descriptors from _wopen.
 * They are opened in binary mode, so no newline translation happens, and with _O_NOINHERIT, so
 * child processes do not inherit them. Each call moves at most max_piece bytes because the runtime
 * functions take an unsigned count and return an int. Errors are errno values, which crt_message
 * turns into text instead of going through the Win32 message table.
 */
#include "platform/file_stream.hpp"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace veltrane::platform {

namespace {
// The C runtime's descriptors take at most INT_MAX bytes a call.
constexpr std::size_t max_piece = 1u << 30;

// The C runtime reports errno values, not Win32 error codes: its own text for them.
std::string crt_message(int error_number) {
    // generic_category maps errno values such as ENOENT to text, whereas system_category on
    // Windows would read the same numbers as Win32 codes.
    return std::generic_category().message(error_number);
}
} // namespace

std::expected<InputFile, std::string> InputFile::open(const std::filesystem::path& file) {
    // _O_SEQUENTIAL asks the runtime to cache the file for reading from front to back.
    int fd = ::_wopen(file.c_str(), _O_RDONLY | _O_BINARY | _O_SEQUENTIAL | _O_NOINHERIT);
    if (fd < 0)
        return std::unexpected(crt_message(errno));
    return InputFile(fd);
}

InputFile::InputFile(InputFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

InputFile& InputFile::operator=(InputFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0)
            ::_close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd_ >= 0)
        ::_close(fd_);
}

std::expected<std::size_t, std::string> InputFile::read(char* buffer, std::size_t size) {
    // A larger request is cut: asking for 3 GiB reads at most 1,073,741,824 bytes, and the caller
    // calls again for the rest. Unlike the POSIX version, there is no retry loop here.
    int n = ::_read(fd_, buffer, static_cast<unsigned>(std::min(size, max_piece)));
    if (n < 0)
        return std::unexpected(crt_message(errno));
    return static_cast<std::size_t>(n);
}

std::expected<OutputFile, std::string> OutputFile::create(const std::filesystem::path& file) {
    int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                      _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return std::unexpected(crt_message(errno));
    return OutputFile(fd);
}

OutputFile::OutputFile(OutputFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0)
            ::_close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0)
        ::_close(fd_);
}

std::expected<void, std::string> OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        int n =
            ::_write(fd_, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), max_piece)));
        if (n < 0)
            return std::unexpected(crt_message(errno));
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<void, std::string> OutputFile::close() {
    // fd_ is cleared before closing, so a failed close is not repeated by the destructor.
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::_close(fd) != 0)
        return std::unexpected(crt_message(errno));
    return {};
}

} // namespace veltrane::platform

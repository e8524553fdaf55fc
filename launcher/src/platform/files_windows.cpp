/*
 * Windows implementations of the same helpers. They report Win32 error codes through
 * system_category, whose message table matches GetLastError values. Renames use MoveFileExW with
 * MOVEFILE_REPLACE_EXISTING, and ERROR_NOT_SAME_DEVICE plays the role of EXDEV, separating a move
 * that needs a copy from a real failure. Reads and writes go through handles in loops, write_file
 * flushes before closing, and each handle opened here is closed on every return.
 */
#include "platform/files.hpp"

#include <system_error>
#include <windows.h>

namespace veltrane::platform {

std::string system_message(int error_number) {
    return std::system_category().message(error_number);
}

std::string system_message(const std::error_code& ec) {
    return ec.message();
}

// This must be called before any other API call can reset the last error.
std::string last_error_text() {
    return system_message(static_cast<int>(GetLastError()));
}

std::optional<std::filesystem::path> own_executable_path() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        // When the buffer is too small, GetModuleFileNameW truncates and returns the buffer size.
        // A result equal to the size therefore means a retry with a doubled buffer: 260, 520, 1040
        // and so on.
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return std::nullopt;
        // A count below the size means the whole path fit, and the count excludes the terminating
        // null.
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
}

std::expected<void, std::string> rename_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been written to disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::unexpected(system_message(static_cast<int>(GetLastError())));
    return {};
}

std::expected<bool, std::string> rename_on_one_device(const std::filesystem::path& from,
                                                      const std::filesystem::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    auto err = GetLastError();
    // ERROR_NOT_SAME_DEVICE means the paths lie on different volumes, and nothing was moved.
    if (err == ERROR_NOT_SAME_DEVICE)
        return false;
    return std::unexpected(system_message(static_cast<int>(err)));
}

std::expected<void, std::string> copy_file_bytes(const std::filesystem::path& from,
                                                 const std::filesystem::path& to) {
    // FALSE for the fail-if-exists flag lets CopyFileW overwrite `to`.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        return std::unexpected(system_message(static_cast<int>(GetLastError())));
    return {};
}

std::expected<void, std::string> move_or_copy_file(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
    // No MOVEFILE_COPY_ALLOWED: a move that would become a copy is done by copy_file_bytes,
    // which leaves the source in place.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return {};
    auto err = GetLastError();
    // Any error other than a volume mismatch is returned as it is, with no copy attempted.
    if (err != ERROR_NOT_SAME_DEVICE)
        return std::unexpected(system_message(static_cast<int>(err)));
    return copy_file_bytes(from, to);
}

std::expected<void, std::string> create_directories(const std::filesystem::path& dir) {
    if (dir.empty())
        return {};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return std::unexpected(system_message(ec));
    // When the path exists but is not a folder, ERROR_DIRECTORY's text is reported.
    if (!std::filesystem::is_directory(dir, ec))
        return std::unexpected(system_message(ERROR_DIRECTORY));
    return {};
}

std::expected<void, std::string> mark_executable(const std::filesystem::path&) {
    return {};
}

bool metadata_readable(const std::filesystem::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& file) {
    // Without FILE_SHARE_WRITE, the open fails while another handle has the file open for writing,
    // and no one can open it for writing while this handle is open.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::unexpected(system_message(static_cast<int>(GetLastError())));
    std::string out;
    // The 64 KiB buffer is appended until ReadFile reports 0 bytes, which is the end of the file
    // for this synchronous handle.
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            auto err = GetLastError();
            CloseHandle(h);
            return std::unexpected(system_message(static_cast<int>(err)));
        }
        if (n == 0)
            break;
        out.append(buf, n);
    }
    CloseHandle(h);
    return out;
}

std::expected<void, std::string> write_file(const std::filesystem::path& file,
                                            std::string_view bytes) {
    // Share mode 0 keeps every other handle out until this one closes, and CREATE_ALWAYS creates
    // the file or truncates it.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::unexpected(system_message(static_cast<int>(GetLastError())));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // Pieces of at most 1 GiB keep each count within a DWORD. For example, 2.5 GiB goes out as
        // 1 GiB, 1 GiB and 0.5 GiB, each advanced by the count actually written.
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr)) {
            auto err = GetLastError();
            CloseHandle(h);
            return std::unexpected(system_message(static_cast<int>(err)));
        }
        p += written;
        left -= written;
    }
    // FlushFileBuffers returns only after the data has reached the device. On failure, the handle
    // is still closed before the error is returned.
    if (!FlushFileBuffers(h)) {
        auto err = GetLastError();
        CloseHandle(h);
        return std::unexpected(system_message(static_cast<int>(err)));
    }
    CloseHandle(h);
    return {};
}

} // namespace veltrane::platform

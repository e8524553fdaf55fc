/*
 * Windows side of the lock file: an exclusive lock on one byte at a very high offset, held through
 * the handle a FileLock owns, beside a note at the start of the file that others read.
 * try_lock_file opens or creates the file with every sharing mode and takes the range lock without
 * waiting. It returns an owning FileLock, an empty optional when the range is locked elsewhere, or
 * the system's message. release unlocks the range that locked_range gives, so locking and
 * unlocking must both go through that helper.
 */
#include "platform/file_lock.hpp"

#include "platform/files.hpp"

#include <windows.h>

namespace veltrane::platform {
namespace {

// The locked byte lies far past the note: a lock on Windows keeps every other handle from reading
// or writing its range, and the note must stay readable.
constexpr DWORD locked_offset_high = 0x40000000;

// GetLastError must be read before any other API call can overwrite it.
std::string last_error() {
    return system_message(static_cast<int>(GetLastError()));
}

// OffsetHigh 0x40000000 with Offset 0 places the byte at 0x40000000 × 2^32 = 2^62. LockFileEx
// accepts a range beyond the end of the file, so the file never needs to be that long.
OVERLAPPED locked_range() {
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = locked_offset_high;
    return at;
}

} // namespace

FileLock::FileLock(FileLock&& other) noexcept : native_(other.native_) {
    other.native_ = none;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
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
    OVERLAPPED at = locked_range();
    // The range is unlocked explicitly before CloseHandle. The result is not checked because the
    // handle is closed next in any case.
    UnlockFileEx(native_, 0, 1, 0, &at);
    CloseHandle(native_);
    native_ = none;
}

std::expected<void, std::string> FileLock::write_note(std::string_view note) {
    LARGE_INTEGER start{};
    // Moving the pointer to 0 and setting the end of file there empties the file, and it leaves
    // the pointer at 0 so WriteFile starts at the beginning.
    if (!SetFilePointerEx(native_, start, nullptr, FILE_BEGIN) || !SetEndOfFile(native_))
        return std::unexpected(last_error());
    DWORD written = 0;
    // There is a single WriteFile call, and fewer bytes written than asked for is reported as an
    // error.
    if (!WriteFile(native_, note.data(), static_cast<DWORD>(note.size()), &written, nullptr) ||
        written != note.size())
        return std::unexpected(last_error());
    return {};
}

std::expected<std::optional<FileLock>, std::string>
try_lock_file(const std::filesystem::path& path) {
    // Every sharing mode: others read the note, and the launcher's data folder can be deleted
    // while the file is open.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::unexpected(last_error());
    OVERLAPPED at = locked_range();
    // LOCKFILE_FAIL_IMMEDIATELY returns at once instead of waiting, and ERROR_LOCK_VIOLATION is
    // then the busy case.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        // The code is saved before CloseHandle, which may change the last error.
        DWORD error = GetLastError();
        CloseHandle(h);
        if (error == ERROR_LOCK_VIOLATION)
            return std::optional<FileLock>{};
        return std::unexpected(system_message(static_cast<int>(error)));
    }
    // Ownership of the handle passes to the FileLock, whose release unlocks the range and closes
    // the handle.
    return std::optional<FileLock>{FileLock(h)};
}

std::string read_lock_note(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    // Up to 256 bytes are read from offset 0, far below the locked byte, so the lock does not
    // block this read. A failed open or read gives an empty string.
    std::string note(256, '\0');
    DWORD n = 0;
    if (!ReadFile(h, note.data(), static_cast<DWORD>(note.size()), &n, nullptr))
        n = 0;
    CloseHandle(h);
    note.resize(n);
    return note;
}

} // namespace veltrane::platform

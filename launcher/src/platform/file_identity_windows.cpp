#include "platform/file_identity.hpp"
#include "platform/files.hpp"

#include <windows.h>

namespace veltrane::platform {

namespace {

std::string last_error() {
    return system_message(static_cast<int>(GetLastError()));
}

} // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    // Backup semantics open folders too; links are followed.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

bool entry_exists(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

EntryKind entry_kind(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::none;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::folder;
    return EntryKind::file;
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

std::expected<void, std::string> sync_folder(const std::filesystem::path&) {
    // NTFS journals its folder entries; renames are written through (MOVEFILE_WRITE_THROUGH).
    return {};
}

std::expected<void, std::string> remove_empty_folder(const std::filesystem::path& dir) {
    if (!RemoveDirectoryW(dir.c_str()))
        return std::unexpected(last_error());
    return {};
}

} // namespace veltrane::platform

/*
 * Windows versions of the file-system facts, built on Win32 handles and attributes. Identity and
 * link resolution open the entry with CreateFileW and query the handle; existence and kind read
 * the entry's own attributes; a folder sync does nothing. resolved_path climbs from the full path
 * to its longest prefix that exists, lets the system resolve that prefix, and appends the missing
 * tail as written.
 */
#include "platform/file_identity.hpp"
#include "platform/files.hpp"

#include <windows.h>

namespace veltrane::platform {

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
    // The volume serial stands as device; the file index joins its halves, so high 1 and low 2
    // give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

namespace {

// The final path of an existing entry, links followed, in its plain drive-letter or UNC form.
std::optional<std::filesystem::path> final_path(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Starts at MAX_PATH; a result not below the buffer size is the size needed, terminator
    // included, so the buffer grows to it and the call repeats.
    std::wstring buf(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= buf.size()) {
        buf.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(h);
    // Zero is failure; a result still too large means the path grew between the two calls.
    if (n == 0 || n >= buf.size())
        return std::nullopt;
    buf.resize(n);
    if (buf.starts_with(LR"(\\?\UNC\)"))
        buf = L"\\" + buf.substr(8);
    else if (buf.starts_with(LR"(\\?\)"))
        buf = buf.substr(4);
    return std::filesystem::path(buf);
}

} // namespace

// std::filesystem of this runtime sees no links or junctions, so the system resolves them here.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return std::nullopt;
    // Normalised first so that climbing by parent_path passes real components, not "..".
    absolute = absolute.lexically_normal();
    std::filesystem::path rest;
    // For C:\games\new\bin where only C:\games exists: bin fails and rest is bin, new fails and
    // rest is new\bin, then C:\games resolves and the answer is its real path joined with new\bin.
    for (auto prefix = absolute;; prefix = prefix.parent_path()) {
        if (auto real = final_path(prefix))
            return (rest.empty() ? *real : *real / rest).lexically_normal();
        // A root is its own parent, which ends the climb.
        if (prefix == prefix.parent_path())
            return absolute; // nothing of it exists
        rest = rest.empty() ? prefix.filename() : prefix.filename() / rest;
    }
}

bool entry_exists(const std::filesystem::path& path) {
    // A dangling link still has attributes of its own and counts as present.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

EntryKind entry_kind(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return EntryKind::none;
    // Tested before the folder bit: a junction or folder link carries both and is reported as a
    // link, as is any other reparse point.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return EntryKind::link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::folder;
    // Everything else, devices included, is reported as a file.
    return EntryKind::file;
}

bool is_folder(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload gives false on failure instead of throwing.
    return std::filesystem::is_directory(path, ec);
}

std::expected<void, std::string> sync_folder(const std::filesystem::path&) {
    // NTFS journals its folder entries; renames are written through (MOVEFILE_WRITE_THROUGH).
    return {};
}

std::expected<void, std::string> remove_empty_folder(const std::filesystem::path& dir) {
    // RemoveDirectoryW fails on a folder that holds anything, removing nothing.
    if (!RemoveDirectoryW(dir.c_str()))
        return std::unexpected(last_error_text());
    return {};
}

} // namespace veltrane::platform

#include "platform/remove_tree.hpp"

#include "platform/files.hpp"

#include <windows.h>

namespace veltrane::platform {
namespace {

// Win32 calls throughout: this runtime's std::filesystem sees no links or junctions (it would walk
// into them) and cannot delete read-only files, which game files often are.

// Deletes a file or an empty folder, clearing the read-only mark that blocks it.
bool remove_entry(const std::wstring& path, DWORD attributes) {
    bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    auto remove = [&] {
        return folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    };
    if (remove())
        return true;
    if (!(attributes & FILE_ATTRIBUTE_READONLY) || GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    if (!SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    return remove();
}

std::expected<void, std::string> remove_path(const std::wstring& path, DWORD attributes) {
    // A link or junction is removed itself, never entered.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        HANDLE find = FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0);
        if (find == INVALID_HANDLE_VALUE) {
            if (GetLastError() != ERROR_FILE_NOT_FOUND)
                return std::unexpected(last_error_text());
        } else {
            std::expected<void, std::string> result;
            do {
                std::wstring_view name = entry.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                result = remove_path(path + L"\\" + entry.cFileName, entry.dwFileAttributes);
            } while (result && FindNextFileW(find, &entry));
            DWORD end = GetLastError();
            FindClose(find);
            if (!result)
                return result;
            if (end != ERROR_NO_MORE_FILES)
                return std::unexpected(system_message(static_cast<int>(end)));
        }
    }
    if (!remove_entry(path, attributes))
        return std::unexpected(last_error_text());
    return {};
}

} // namespace

std::expected<void, std::string> remove_tree(const std::filesystem::path& path) {
    std::wstring target = path.wstring();
    while (target.size() > 1 && (target.back() == L'\\' || target.back() == L'/') &&
           target[target.size() - 2] != L':')
        target.pop_back();
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {}; // nothing there: nothing to delete
        return std::unexpected(system_message(static_cast<int>(code)));
    }
    return remove_path(target, attributes);
}

} // namespace veltrane::platform

/*
 * Picks a folder name from a random 32-bit number, retrying on a clash. It creates the file with
 * CREATE_NEW and no sharing, writes in chunks, and ends by flushing and closing the handle kept in
 * PackageFile.
 */
#include "platform/package_file.hpp"

#include "platform/files.hpp"

#include <sodium.h>
#include <windows.h>

namespace veltrane::platform {

std::expected<std::filesystem::path, std::string>
make_private_folder(const std::filesystem::path& root) {
    std::error_code ec;
    // The per-user temporary folder: its access list already admits only the user.
    auto base = root.empty() ? std::filesystem::temp_directory_path(ec) : root;
    if (ec)
        return std::unexpected("Failed to find the temporary folder: " + ec.message());
    // libsodium must be initialised before randombytes_random is used; a repeated initialisation
    // returns 1 and is harmless.
    if (sodium_init() < 0)
        return std::unexpected("Failed to create the download folder: no random source");
    // Up to 16 names are tried. Only a name clash leads to another try; any other error ends the
    // loop and is reported.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto folder = base / (L"kess-launcher-update-" + std::to_wstring(randombytes_random()));
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return std::unexpected("Failed to create the download folder: " + platform::last_error_text());
}

std::expected<PackageFile, std::string> create_package_file(const std::filesystem::path& file) {
    // CREATE_NEW fails when the file exists, and share mode 0 keeps any other opener out while the
    // handle is open.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::unexpected("Failed to create the package file: " + platform::last_error_text());
    return PackageFile{reinterpret_cast<std::intptr_t>(h)};
}

std::expected<void, std::string> write_package_bytes(PackageFile& file, std::string_view bytes) {
    HANDLE h = reinterpret_cast<HANDLE>(file.handle);
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so at most 1 GiB goes out per call. 3 GiB of bytes take
        // three calls, or more when a call writes only part.
        DWORD chunk = bytes.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr) || written == 0)
            return std::unexpected("Failed to write the package: " + platform::last_error_text());
        bytes.remove_prefix(written);
    }
    return {};
}

std::expected<void, std::string> close_package_file(PackageFile& file) {
    if (file.handle == -1)
        return {};
    HANDLE h = reinterpret_cast<HANDLE>(file.handle);
    // The handle is cleared first so that a second call does nothing. A flush error is kept over a
    // close error.
    file.handle = -1;
    std::string error;
    if (!FlushFileBuffers(h))
        error = platform::last_error_text();
    if (!CloseHandle(h) && error.empty())
        error = platform::last_error_text();
    if (!error.empty())
        return std::unexpected("Failed to write the package: " + error);
    return {};
}

} // namespace veltrane::platform

/*
 * Asks the shell for the Profile, RoamingAppData and LocalAppData known folders, unless a test's
 * source is set. It answers with all three or with none.
 */
#include "platform/known_folders.hpp"

#include <shlobj.h>
#include <windows.h>

namespace veltrane::platform {
namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    // Flags 0: the folder is looked up, never created.
    HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    std::optional<std::filesystem::path> out;
    if (SUCCEEDED(hr) && raw)
        out = std::filesystem::path(raw);
    // The string is freed on every path, failure included, since the shell may allocate it even
    // when the call fails; a null pointer is accepted.
    CoTaskMemFree(raw);
    return out;
}

} // namespace

std::optional<KnownFolders> known_folders() {
    if (auto source = known_folders_source())
        return (*source)();
    auto profile = known_folder(FOLDERID_Profile);
    auto roaming = known_folder(FOLDERID_RoamingAppData);
    auto local = known_folder(FOLDERID_LocalAppData);
    // All three are looked up before any is checked, so one missing folder discards the other two.
    if (!profile || !roaming || !local)
        return std::nullopt;
    return KnownFolders{*profile, *roaming, *local};
}

std::filesystem::path fallback_install_folder() {
    return L"C:\\Veltrane\\Game";
}

} // namespace veltrane::platform

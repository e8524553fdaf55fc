#pragma once
// The per-user folders of the operating system. On Windows: the known folders Profile,
// RoamingAppData and LocalAppData. On Linux: the home folder, the XDG config home and the XDG data
// home ($XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or ~/.local/share).

#include <filesystem>
#include <functional>
#include <optional>

namespace veltrane::platform {

struct KnownFolders {
    std::filesystem::path profile;
    std::filesystem::path roaming_app_data;
    std::filesystem::path local_app_data;
};

// Resolves all three together, creating nothing; none at all when any one cannot be resolved.
std::optional<KnownFolders> known_folders();

// The default install folder when the per-user folders cannot be found.
std::filesystem::path fallback_install_folder();

// For tests, which must not touch the real user's folders: while a source is set, known_folders()
// answers what it gives instead of asking the system; an empty function restores the system's.
// (Windows known folders do not follow HOME or XDG_* the way the Linux ones do.)
using KnownFoldersSource = std::function<std::optional<KnownFolders>()>;
void set_known_folders_source(KnownFoldersSource source);
// The source set by a test, if any.
std::optional<KnownFoldersSource> known_folders_source();

} // namespace veltrane::platform

/*
 * Locates, reads and replaces the install folder's record of its installed build. Each reader
 * without a folder takes the settings' install path, and each reader without a parser makes one of
 * its own. Reading turns every failure into absence, while writing goes through a temporary file
 * and a rename, so a reader finds either the old record or the new one.
 */
#include "commands/game_builds/installed_manifest.hpp"

#include "commands/settings/launcher_settings.hpp"
#include "platform/file_identity.hpp"
#include "platform/files.hpp"

namespace veltrane {

namespace fs = std::filesystem;

fs::path installed_manifest_path(const fs::path& install_dir) {
    return install_dir / installed_manifest_name;
}

fs::path installed_manifest_path() {
    return installed_manifest_path(resolve_install_path());
}

std::expected<std::string, std::string> read_installed_manifest_text(const fs::path& install_dir) {
    return platform::read_file(installed_manifest_path(install_dir));
}

std::optional<BuildManifest> read_installed_manifest(const fs::path& install_dir,
                                                     json::Parser& reader) {
    auto text = read_installed_manifest_text(install_dir);
    // A missing or unreadable file and a bad document both end as nullopt; the error text is
    // dropped.
    if (!text)
        return std::nullopt;
    // The parser refuses bytes that are not UTF-8 anywhere in the document.
    auto manifest = build_manifest_from_json(*text, reader);
    if (!manifest)
        return std::nullopt;
    return std::move(*manifest);
}

std::optional<BuildManifest> read_installed_manifest(const fs::path& install_dir) {
    json::Parser reader;
    return read_installed_manifest(install_dir, reader);
}

std::optional<BuildManifest> read_installed_manifest() {
    return read_installed_manifest(resolve_install_path());
}

std::expected<void, std::string> write_installed_manifest(const fs::path& install_dir,
                                                          std::string_view text) {
    auto temp = install_dir / installed_manifest_temp_name;
    if (auto r = platform::write_file(temp, text); !r) {
        std::error_code ec;
        // The temporary file is removed after either failure, so no stale installed_manifest.tmp
        // stays behind; a failed removal is ignored.
        fs::remove(temp, ec);
        return std::unexpected("Failed to save manifest: " + r.error());
    }
    if (auto r = platform::rename_replace(temp, installed_manifest_path(install_dir)); !r) {
        std::error_code ec;
        fs::remove(temp, ec);
        return std::unexpected("Failed to save manifest: " + r.error());
    }
    (void)platform::sync_folder(install_dir); // the rename reaches the device
    return {};
}

} // namespace veltrane

#pragma once
// The self-update's three steps, each with explicit settings: check the release document, download
// and verify this platform's package, start the verified installer.

#include "self_update/package_download.hpp"
#include "self_update/release_document.hpp"
#include "self_update/updater_settings.hpp"

#include <expected>
#include <optional>
#include <string>

namespace veltrane::self_update {

// The offer when its version is strictly greater than the running one; none otherwise.
std::expected<std::optional<ReleaseOffer>, std::string>
check_for_update(const UpdaterSettings& settings);

// Downloads the offer's package and verifies its signature against the settings' key. A package
// that fails anywhere is removed with its folder.
std::expected<DownloadedPackage, std::string>
download_verified_package(const UpdaterSettings& settings, const ReleaseOffer& offer,
                          const ProgressSink& progress);

// Verifies the package once more and starts it as the installer. Refuses an
// offer that is not newer than the running version.
std::expected<void, std::string> install_package(const UpdaterSettings& settings,
                                                 const ReleaseOffer& offer,
                                                 const DownloadedPackage& package);

} // namespace veltrane::self_update

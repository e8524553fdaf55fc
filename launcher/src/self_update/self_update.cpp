/*
 * Carries out the three update steps over explicit settings. check_for_update fetches and reads
 * the release document, and keeps the offer only when its version is above the running one.
 * download_verified_package fetches the package and checks its minisign signature. install_package
 * repeats the version and signature checks on the downloaded file before starting it as the
 * installer. The shared helpers is_newer and verify make the checks at each step the same.
 */
#include "self_update/self_update.hpp"

#include "platform/installer_start.hpp"
#include "self_update/minisign.hpp"
#include "self_update/updater_http.hpp"

#include <fmt/format.h>

namespace veltrane::self_update {
namespace {

std::expected<bool, std::string> is_newer(const UpdaterSettings& settings,
                                          const ReleaseOffer& offer) {
    // The running version is parsed on every call; an unreadable setting fails the step instead of
    // being treated as older.
    auto current = parse_version(settings.current_version);
    if (!current)
        return std::unexpected("The running launcher's version is unreadable: " + current.error());
    // Build metadata is ignored, so an offer of 1.2.0+b against a running 1.2.0+a is equal and not
    // newer.
    return compare_versions(offer.version, *current) > 0;
}

std::expected<void, std::string> verify(const UpdaterSettings& settings, const ReleaseOffer& offer,
                                        const std::filesystem::path& file) {
    auto key = read_public_key_setting(settings.pubkey);
    if (!key)
        return std::unexpected(key.error());
    auto signature = read_signature_text(offer.signature);
    if (!signature)
        return std::unexpected(signature.error());
    // The settings' max_package_bytes is passed on with the file, the signature and the key.
    return verify_file(file, *signature, *key, settings.max_package_bytes);
}

} // namespace

std::expected<std::optional<ReleaseOffer>, std::string>
check_for_update(const UpdaterSettings& settings) {
    auto text = fetch_release_document(settings);
    if (!text)
        return std::unexpected(text.error());
    auto offer = read_release_document(*text, settings.platform_key);
    if (!offer)
        return std::unexpected("Failed to read the release document: " + offer.error());
    auto newer = is_newer(settings, *offer);
    if (!newer)
        return std::unexpected(newer.error());
    // An equal or older offer is not an error: the result is an empty optional.
    if (!*newer)
        return std::nullopt;
    return std::move(*offer);
}

std::expected<DownloadedPackage, std::string>
download_verified_package(const UpdaterSettings& settings, const ReleaseOffer& offer,
                          const ProgressSink& progress) {
    // The key and the signature are read first: a package that could never verify is not fetched.
    if (auto key = read_public_key_setting(settings.pubkey); !key)
        return std::unexpected("Update refused: " + key.error());
    if (auto signature = read_signature_text(offer.signature); !signature)
        return std::unexpected("Update refused: " + signature.error());
    auto package = download_package(settings, offer.url, progress);
    if (!package)
        return std::unexpected(package.error());
    // A package that fails verification is discarded before the error is returned, so an
    // unverified file is not kept.
    if (auto ok = verify(settings, offer, package->file); !ok) {
        discard_package(*package);
        return std::unexpected("Update refused: " + ok.error());
    }
    return package;
}

std::expected<void, std::string> install_package(const UpdaterSettings& settings,
                                                 const ReleaseOffer& offer,
                                                 const DownloadedPackage& package) {
    // Checked again here, so install refuses an offer that is not newer even when the caller
    // skipped check_for_update.
    auto newer = is_newer(settings, offer);
    if (!newer)
        return std::unexpected(newer.error());
    if (!*newer)
        return std::unexpected(fmt::format("Update refused: version {} is not newer than {}",
                                           offer.version_text, settings.current_version));
    // The file is verified again right before it is started, because it sat on disk after its
    // download.
    if (auto ok = verify(settings, offer, package.file); !ok) {
        discard_package(package);
        return std::unexpected("Update refused: " + ok.error());
    }
    // A package that verified but failed to start is not discarded here.
    if (auto started = platform::start_installer(package.file); !started)
        return std::unexpected("Failed to start the installer: " + started.error());
    return {};
}

} // namespace veltrane::self_update

/*
 * Builds the context an update check runs against and answers whether the installed build is
 * current. check_updates maps the requested channel to a known one and fetches the channel
 * pointer. It reads the installed manifest only once the pointer is in. It then either reports the
 * pointer's version as current, or describes the new build: its version, whether this launcher is
 * too old for it, and the count and compressed size of the files that differ.
 */
#include "commands/updates/update_check.hpp"

#include "commands/game_builds/installed_manifest.hpp"
#include "commands/settings/launcher_settings.hpp"
#include "commands/updates/channel_pointer.hpp"
#include "commands/updates/update_plan.hpp"
#include "config/app_identity.hpp"
#include "config/launcher_config.hpp"

#include <fmt/format.h>

namespace veltrane {

std::expected<UpdateContext, std::string>
process_update_context(std::shared_ptr<json::Parser> reader) {
    // This is the only failure: without a client there is no context.
    auto client = http::http_client();
    if (!client)
        return std::unexpected(client.error());
    UpdateContext context{cdn_base_url(), *client, resolve_install_path()};
    // With no reader given, the struct's own fresh parser stays.
    if (reader)
        context.reader = std::move(reader);
    return context;
}

std::string cdn_base_url() {
    return launcher_config().cdn_url;
}

std::string_view known_channel(std::string_view channel) {
    // Returns the literal, not the argument, so the view does not depend on the caller's text;
    // "Beta" or "" both become "stable" because the match is exact and case-sensitive.
    for (std::string_view known : {"dev", "beta", "stable", "playtest"})
        if (channel == known)
            return known;
    return "stable";
}

text::SemVer launcher_version() {
    return text::parse_semver(launcher_version_text).value_or(text::SemVer{});
}

bool launcher_too_old(const BuildManifest& manifest) {
    // A manifest with no minimum, or with one that does not parse, never blocks the update.
    if (!manifest.min_launcher_version)
        return false;
    auto minimum = text::parse_semver(*manifest.min_launcher_version);
    // With the launcher at 1.2.3 and a minimum of "1.3.0", compare_semver is negative, so this is
    // true.
    return minimum && text::compare_semver(launcher_version(), *minimum) < 0;
}

std::expected<UpdateInfo, std::string> check_updates(const UpdateContext& context,
                                                     std::string_view requested) {
    auto channel = known_channel(requested);
    std::optional<BuildManifest> installed;
    UpdateInfo info;
    // The installed build is read once the pointer is in: the same version needs no manifest.
    auto build = fetch_channel_build(
        context.client, context.cdn_url, channel, StatusRule::refuse_failures,
        [&](const LatestInfo& latest) {
            installed = read_installed_manifest(context.install_dir, *context.reader);
            return !installed || installed->version != latest.version;
        },
        *context.reader);
    if (!build)
        return std::unexpected(build.error());
    info.current_version = installed ? installed->version : "not installed";
    // With no manifest fetched, available stays false and only the pointer's version is filled in.
    if (!build->manifest) {
        info.latest_version = build->pointer.version;
        return info;
    }
    const auto& manifest = build->manifest;

    info.available = true;
    info.latest_version = manifest->version;
    // A launcher that is too old gets no size or file count: both stay 0.
    if (launcher_too_old(*manifest)) {
        info.requires_launcher_update = true;
        info.min_launcher_version = manifest->min_launcher_version;
        return info;
    }
    // Counts the new build's files whose path and hash the installed build lacks, summing their
    // compressed sizes.
    auto totals = update_plan_totals(*manifest, installed);
    info.download_size = totals.bytes;
    info.files_to_update = totals.count;
    return info;
}

} // namespace veltrane

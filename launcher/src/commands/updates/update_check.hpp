#pragma once
// The update check: is the installed build current for a channel, and what would an update fetch.

#include "commands/game_builds/build_documents.hpp"
#include "commands/updates/update_info.hpp"
#include "http/http_client.hpp"
#include "text/semver.hpp"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace veltrane {

// What a check or a download works against: the CDN's base address, the client to send with and
// the install folder. Commands pass the process-wide ones; tests their own.
struct UpdateContext {
    std::string cdn_url;
    http::Client client;
    std::filesystem::path install_dir;
};

// The process-wide context: launcher_config's cdn_url, http_client() (its failure is
// "Failed to build HTTP client") and resolve_install_path().
std::expected<UpdateContext, std::string> process_update_context();

// A copy of the configured cdn_url.
std::string cdn_base_url();

// "dev", "beta", "stable" or "playtest" as given; anything else is "stable".
std::string_view known_channel(std::string_view channel);

// The launcher's own version; 0.0.0 should its text not parse.
text::SemVer launcher_version();

// True when the manifest names a parsable minimum that this launcher is below.
bool launcher_too_old(const BuildManifest& manifest);

std::expected<UpdateInfo, std::string> check_updates(const UpdateContext& context,
                                                     std::string_view channel);

} // namespace veltrane

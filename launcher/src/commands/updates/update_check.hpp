#pragma once
// The update check: is the installed build current for a channel, and what would an update fetch.

#include "commands/game_builds/build_documents.hpp"
#include "commands/updates/update_info.hpp"
#include "http/http_client.hpp"
#include "text/semver.hpp"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane {

// What a check or a download works against: the CDN's base address, the client to send with, the
// install folder and the reader of the manifests. Commands pass the process-wide ones; tests their
// own.
struct UpdateContext {
    std::string cdn_url;
    http::Client client;
    std::filesystem::path install_dir;
    // Kept from one check to the next: a large manifest's reader then reuses its memory instead of
    // touching as much afresh (the check's largest cost on a big install otherwise).
    std::shared_ptr<json::Parser> reader = std::make_shared<json::Parser>();
};

// The process-wide context: launcher_config's cdn_url, http_client() (its failure is
// "Failed to build HTTP client"), resolve_install_path() and the given reader (a fresh one when
// none is given).
std::expected<UpdateContext, std::string>
process_update_context(std::shared_ptr<json::Parser> reader = nullptr);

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

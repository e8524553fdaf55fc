#pragma once
// Fetching a build manifest from the CDN, bounded in size, with every file path checked.

#include "commands/game_builds/build_documents.hpp"
#include "http/http_client.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

inline constexpr std::uint64_t MAX_MANIFEST_BYTES = 10485760; // 10 MiB

std::expected<BuildManifest, std::string>
fetch_manifest(const http::Client& client, const std::string& url, json::Parser& reader);

// A received body read as a BuildManifest ("Manifest parse error: {}"), every file path checked.
std::expected<BuildManifest, std::string> manifest_from_body(std::string_view body,
                                                             json::Parser& reader);

} // namespace veltrane

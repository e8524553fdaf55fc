#pragma once
// Fetching a channel's latest.json, and the build manifest it points to.

#include "commands/game_builds/build_documents.hpp"
#include "http/http_client.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

// "{cdn_url}/{channel}/latest.json", the base address as configured.
std::string channel_pointer_url(std::string_view cdn_url, std::string_view channel);

enum class StatusRule {
    refuse_failures, // a status outside 200-299: "Failed to check updates (HTTP {})"
    ignore,          // whatever the status, the body is decoded
};

// Errors: "Network error: {}" (no response head), "Parse error: {}" (the body could not be read
// or is not a LatestInfo; bodies above 10485760 bytes are not read to their end).
std::expected<LatestInfo, std::string>
fetch_channel_pointer(const http::Client& client, const std::string& url, StatusRule rule);

struct ChannelBuild {
    LatestInfo pointer;
    std::optional<BuildManifest> manifest; // absent when the caller declined it
};

// The channel's pointer ("{cdn_url}/{channel}/latest.json"), then, when `wanted` asks for it on
// seeing the pointer, the manifest that the pointer's manifest_url names (resolve_manifest_url,
// fetch_manifest, read with `reader`). A failure is the failing step's error, unchanged.
std::expected<ChannelBuild, std::string>
fetch_channel_build(const http::Client& client, std::string_view cdn_url, std::string_view channel,
                    StatusRule rule, const std::function<bool(const LatestInfo&)>& wanted,
                    json::Parser& reader);

} // namespace veltrane

#pragma once
// Fetching a channel's latest.json.

#include "commands/game_builds/build_documents.hpp"
#include "http/http_client.hpp"

#include <expected>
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

} // namespace veltrane

#pragma once
// The hub address handed to the game: the CDN's playtest/hub.json, or the configured one.

#include "config/launcher_config.hpp"
#include "http/http_client.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

// Whole-request time limit of the hub.json request.
inline constexpr int hub_fetch_timeout_secs = 4;

// `cdn_url` without its trailing slashes, then "/playtest/hub.json", whatever the build channel.
std::string hub_url(std::string_view cdn_url);

// The trimmed `hub_address` of the CDN's hub.json, fetched by a client of its own (redirects
// followed, at most 10); none when the request fails or times out, the status is 400 to 599, the
// body is not a hub.json, or the address is empty once trimmed.
std::optional<std::string> fetch_hub_address(std::string_view cdn_url,
                                             const http::Timeouts& timeouts);

// The CDN's hub address, or else the configured one, trimmed (possibly empty). Nothing is reported.
std::string resolve_hub_address(const LauncherConfig& config, const http::Timeouts& timeouts);

} // namespace veltrane

/*
 * Finds the hub address for the game: fetch_hub_address reads the CDN's hub.json with a client of
 * its own, and resolve_hub_address falls back to the configured address whenever that gives
 * nothing.
 */
#include "commands/game/hub_address.hpp"

#include "commands/game/hub_json.hpp"
#include "text/utf8.hpp"

namespace veltrane {

std::string hub_url(std::string_view cdn_url) {
    // Every trailing slash goes, so "cdn/" and "cdn//" both give "cdn/playtest/hub.json".
    while (cdn_url.ends_with('/'))
        cdn_url.remove_suffix(1);
    return std::string(cdn_url) + "/playtest/hub.json";
}

std::optional<std::string> fetch_hub_address(std::string_view cdn_url,
                                             const http::Timeouts& timeouts) {
    auto client = http::make_client(timeouts);
    if (!client)
        return std::nullopt;
    http::Request request;
    request.url = hub_url(cdn_url);
    request.max_redirects = 10;
    auto response = http::send(*client, request);
    // Only 400 to 599 counts as refused; any other status goes on to be read as hub.json.
    if (!response || (response->status >= 400 && response->status <= 599))
        return std::nullopt;
    auto hub = hub_json_from_json(response->body);
    if (!hub)
        return std::nullopt;
    std::string address = text::trim(hub->hub_address);
    if (address.empty())
        return std::nullopt;
    return address;
}

std::string resolve_hub_address(const LauncherConfig& config, const http::Timeouts& timeouts) {
    if (auto address = fetch_hub_address(config.cdn_url, timeouts))
        return *address;
    return text::trim(config.hub_address);
}

} // namespace veltrane

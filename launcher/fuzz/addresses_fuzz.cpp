// The address checks: a channel pointer's manifest_url against the CDN (and, encoded as a game
// file's download_url, as a request address), the link rule of the page's external links, the
// self-update's https rule and the game server's host and port. Several inputs are separated by
// line feeds.

#include "commands/game/hub_address.hpp"
#include "commands/game/server_url.hpp"
#include "commands/updates/channel_pointer.hpp"
#include "commands/updates/manifest_url.hpp"
#include "context/link_rule.hpp"
#include "fuzz_input.hpp"
#include "http/url_parts.hpp"
#include "self_update/updater_http.hpp"
#include "text/percent_encoding.hpp"

#include <charconv>

using namespace veltrane;

namespace {

void check_manifest_url(std::string_view text) {
    auto [cdn_url, after] = fuzz::split_at(text, '\n');
    auto [manifest_url, channel] = fuzz::split_at(after, '\n');
    (void)resolve_manifest_url(cdn_url, manifest_url, channel);
    // Any download_url, encoded, makes an address that can be requested.
    fuzz::require(http::check_request_url("http://cdn.example/stable/1.0.0/" +
                                          text::percent_encode_path(manifest_url))
                      .has_value(),
                  "an encoded download_url can be requested");
    (void)channel_pointer_url(cdn_url, channel);
    (void)hub_url(cdn_url);
}

void check_server_url(std::string_view text) {
    ServerAddress address = split_server_url(text);
    unsigned port = 0;
    auto [end, ec] =
        std::from_chars(address.port.data(), address.port.data() + address.port.size(), port);
    fuzz::require(ec == std::errc() && end == address.port.data() + address.port.size() &&
                      port <= 65535,
                  "the game server's port is a number up to 65535");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 4);
    switch (which) {
    case 0:
        check_manifest_url(rest);
        break;
    case 1:
        if (link_target_allowed(rest))
            fuzz::require(rest.find('\n') == std::string_view::npos, "an allowed link is one line");
        break;
    case 2:
        (void)self_update::is_https_url(rest);
        break;
    default:
        check_server_url(rest);
        break;
    }
    return 0;
}

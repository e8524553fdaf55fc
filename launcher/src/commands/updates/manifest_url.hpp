#pragma once
// Where a channel pointer's manifest_url leads: an absolute address on the CDN's own host, or a
// path relative to the channel folder.

#include <expected>
#include <string>
#include <string_view>

namespace veltrane {

// "{cdn_url}/{channel}/{manifest_url}" for a relative manifest_url; the manifest_url itself when
// it is an absolute address whose host is the CDN's and whose path does not climb.
std::expected<std::string, std::string> resolve_manifest_url(std::string_view cdn_url,
                                                             std::string_view manifest_url,
                                                             std::string_view channel);

} // namespace veltrane

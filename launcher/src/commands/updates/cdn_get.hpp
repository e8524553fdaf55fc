#pragma once
// A GET to the CDN, with no headers of its own, whose caller learns whether a failure came before
// the response head was complete (the request failed) or after it (the body could not be read).

#include "http/http_client.hpp"

#include <expected>
#include <string>

namespace veltrane {

// Redirects on CDN reads (channel pointer, manifest, game files): as many as the hub file allows.
inline constexpr long cdn_max_redirects = 10;

std::expected<void, http::Failure> cdn_get(const http::Client& client, const std::string& url,
                                           http::StreamHandlers handlers);

} // namespace veltrane

#pragma once
// An absolute URL split as the transport reads it, so that rules about addresses (same host, no
// climbing path) judge what would be requested, not the text as written.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::http {

struct UrlParts {
    // Domains in lower case (international names in their ASCII form where the transport can
    // convert them), IPv6 addresses in brackets; none when the URL has no host.
    std::optional<std::string> host;
    std::string path;         // "." and ".." segments removed
    std::string decoded_path; // the same, percent-decoded; empty when it does not decode
};

// None when the text is not an absolute URL (any scheme) or holds a NUL byte.
std::optional<UrlParts> url_parts(std::string_view url);

// Whether a request could be sent to the address as written (parsed as a transfer parses it):
// nothing when it could, else the message the transfer would fail with.
std::expected<void, std::string> check_request_url(std::string_view url);

} // namespace veltrane::http

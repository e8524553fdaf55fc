#pragma once
// The final response's head as libcurl read it: status, headers and Content-Length. libcurl keeps
// each response of a transfer apart (informational 1xx replies, the redirects it follows), so what
// is read here is always that of the response whose head has just ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;

namespace veltrane::http {

struct Header {
    std::string name;
    std::string value;
};

struct ResponseHead {
    long status = 0;
    std::vector<Header> headers;                 // names as received, values without blanks around
    std::optional<std::uint64_t> content_length; // as libcurl took it from Content-Length
};

// Whether `line`, as handed to libcurl's header callback, is the empty line that ends a head.
bool ends_head(std::string_view line);

// The head of the latest response on `handle` (its 1xx replies left out).
ResponseHead read_response_head(CURL* handle);

// Whether the response is the final one: not informational, and not a redirect the client goes on
// from (`following_redirects`: a 3xx with a Location header is followed).
bool is_final(const ResponseHead& head, bool following_redirects);

// The value of the first header named `name` (ASCII case-insensitive).
std::optional<std::string> header_value(const std::vector<Header>& headers, std::string_view name);

} // namespace veltrane::http

#pragma once
// The response head as libcurl hands it over, one line at a time: the status line, the header
// lines and the empty line that ends it. Informational (1xx) heads and the heads of redirects that
// are followed are passed over; what is left is the final response's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::http {

struct Header {
    std::string name;
    std::string value;
};

struct ResponseHead {
    bool complete = false; // the final response's head has ended
    long status = 0;
    std::vector<Header> headers; // names as received
};

// Takes one line of a head into `head`. `following_redirects`: a 3xx with a Location header is
// not final, since the client goes on to the next address.
void read_head_line(ResponseHead& head, std::string_view line, bool following_redirects);

// One "Name: value" line of a response head, the value without surrounding blanks and the line
// end; none for a line without a colon (the status line, the empty line ending the head).
std::optional<Header> parse_header_line(std::string_view line);

// The value of the first header named `name` (ASCII case-insensitive).
std::optional<std::string> header_value(const std::vector<Header>& headers, std::string_view name);

// Content-Length when it is given as plain decimal digits.
std::optional<std::uint64_t> content_length(const std::vector<Header>& headers);

} // namespace veltrane::http

#include "http/response_head.hpp"

#include <charconv>
#include <strings.h>

namespace veltrane::http {

void read_head_line(ResponseHead& head, std::string_view line, bool following_redirects) {
    if (line.starts_with("HTTP/")) { // a new response: after 1xx or a redirect, the next follows
        head.complete = false;
        head.headers.clear();
        head.status = 0;
        auto space = line.find(' ');
        for (auto i = space + 1;
             space != std::string_view::npos && i < line.size() && line[i] >= '0' && line[i] <= '9';
             ++i)
            head.status = head.status * 10 + (line[i] - '0');
        return;
    }
    if (line == "\r\n" || line == "\n") {
        bool informational = head.status >= 100 && head.status <= 199;
        bool redirected = following_redirects && head.status >= 300 && head.status <= 399 &&
                          header_value(head.headers, "Location");
        head.complete = !informational && !redirected;
        return;
    }
    if (auto header = parse_header_line(line))
        head.headers.push_back(std::move(*header));
}

std::optional<Header> parse_header_line(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t'))
        value.remove_suffix(1);
    return Header{std::string(line.substr(0, colon)), std::string(value)};
}

std::optional<std::string> header_value(const std::vector<Header>& headers, std::string_view name) {
    for (const auto& h : headers)
        if (h.name.size() == name.size() &&
            strncasecmp(h.name.data(), name.data(), name.size()) == 0)
            return h.value;
    return std::nullopt;
}

std::optional<std::uint64_t> content_length(const std::vector<Header>& headers) {
    auto value = header_value(headers, "Content-Length");
    if (!value)
        return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
    if (ec != std::errc() || end != value->data() + value->size())
        return std::nullopt;
    return n;
}

} // namespace veltrane::http

/*
 * Answers a request for a page file with a status, headers and the byte window to send.
 * serve_page_request resolves the path and sets the content type. For .html files it adds a
 * content security policy built with that file's hashes, then applies at most one byte range from
 * the Range header. parse_range sorts the header into three cases: no range (the whole file is
 * served), a satisfiable range, or an unsatisfiable one answered with 416.
 */
#include "shell/file_response.hpp"

#include "context/content_policy.hpp"

#include <charconv>
#include <fmt/format.h>
#include <strings.h>

namespace veltrane::shell {
namespace {

struct ByteRange {
    std::size_t first, last; // inclusive
};

// Accepts only a whole decimal number: empty text, a sign, trailing characters or a value too
// large for size_t give nullopt.
std::optional<std::size_t> parse_size(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::size_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

enum class RangeKind { none, satisfiable, unsatisfiable };

// One range of a "bytes=" header. Anything else (other units, several ranges, bad syntax) is
// ignored and the whole file is served, as HTTP allows.
RangeKind parse_range(std::string_view header, std::size_t size, ByteRange& out) {
    header = trim_spaces(header);
    constexpr std::string_view unit = "bytes=";
    // The unit is matched without regard to case, so "Bytes=0-9" counts as a range.
    if (header.size() < unit.size() || strncasecmp(header.data(), unit.data(), unit.size()) != 0)
        return RangeKind::none;
    auto ranges = trim_spaces(header.substr(unit.size()));
    if (ranges.find(',') != std::string_view::npos)
        return RangeKind::none;
    auto dash = ranges.find('-');
    if (dash == std::string_view::npos)
        return RangeKind::none;
    auto first_text = trim_spaces(ranges.substr(0, dash));
    auto last_text = trim_spaces(ranges.substr(dash + 1));
    // For a suffix range, "bytes=-500" on a 200-byte file gives 0-199; "bytes=-0", or any suffix
    // on an empty file, is unsatisfiable.
    if (first_text.empty()) { // suffix: the last n bytes
        auto n = parse_size(last_text);
        if (!n)
            return RangeKind::none;
        if (*n == 0 || size == 0)
            return RangeKind::unsatisfiable;
        std::size_t count = std::min(*n, size);
        out = {size - count, size - 1};
        return RangeKind::satisfiable;
    }
    auto first = parse_size(first_text);
    if (!first)
        return RangeKind::none;
    // An open range runs to the end: "bytes=10-" on a 100-byte file gives 10-99.
    std::size_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        auto l = parse_size(last_text);
        // A last below first makes the whole header ignored rather than unsatisfiable.
        if (!l || *l < *first)
            return RangeKind::none;
        // A last past the end is cut to size - 1, so "bytes=0-999" on a 100-byte file serves 0-99.
        last = std::min(*l, last);
    }
    // On an empty file, last is 0 but every first is at least size (0), so the answer is 416.
    if (*first >= size)
        return RangeKind::unsatisfiable;
    out = {*first, last};
    return RangeKind::satisfiable;
}

} // namespace

std::optional<PageResponse> serve_page_request(const PageFiles& files, const PolicySettings& policy,
                                               std::string_view request_path,
                                               std::optional<std::string_view> range_header) {
    auto found = resolve_page_request(files, request_path);
    if (!found)
        return std::nullopt;

    PageResponse r;
    r.file = found->bytes;
    const std::size_t size = r.file->size();
    r.headers.emplace_back("Content-Type", std::string(content_type_for(found->path)));
    if (found->path.ends_with(".html")) {
        auto hashes = files.hashes_for(found->path);
        r.headers.emplace_back("Content-Security-Policy",
                               complete_content_policy(policy.policy, hashes, policy.extra));
    }
    r.headers.emplace_back("Accept-Ranges", "bytes");

    ByteRange range{};
    // Without a Range header, or with one that parse_range ignores, kind stays none and the whole
    // file is served.
    auto kind = range_header ? parse_range(*range_header, size, range) : RangeKind::none;
    if (kind == RangeKind::unsatisfiable) {
        r.status = 416;
        r.reason = "Range Not Satisfiable";
        r.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
        r.headers.emplace_back("Content-Length", "0");
        r.offset = r.length = 0;
        return r;
    }
    if (kind == RangeKind::satisfiable) {
        r.status = 206;
        r.reason = "Partial Content";
        r.offset = range.first;
        // Both ends are inclusive, so 10-99 gives a length of 90.
        r.length = range.last - range.first + 1;
        r.headers.emplace_back("Content-Range",
                               fmt::format("bytes {}-{}/{}", range.first, range.last, size));
    } else {
        r.offset = 0;
        r.length = size;
    }
    r.headers.emplace_back("Content-Length", std::to_string(r.length));
    return r;
}

std::optional<std::string> response_header(const PageResponse& response, std::string_view name) {
    // Header names are compared without regard to case, and the first match wins.
    for (const auto& [n, v] : response.headers)
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return v;
    return std::nullopt;
}

PolicySettings page_policy(const std::string& content_policy) {
    // The extra source list lets media load from the page's own origin and from blob: addresses.
    return PolicySettings{content_policy, {"media-src 'self' blob:"}};
}

} // namespace veltrane::shell

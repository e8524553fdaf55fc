#pragma once
// The answer to one request for a page file on the launcher's own scheme: status, headers and the
// byte range of the file to send. Independent of the web view.

#include "context/page_files.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane::shell {

struct PageResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers; // the complete header set
    std::shared_ptr<const std::string> file;
    std::size_t offset = 0;
    std::size_t length = 0;
};

struct PolicySettings {
    std::string policy;             // the configured content-security policy
    std::vector<std::string> extra; // directives the shell adds (for example media-src)
};

// The settings every backend serves the page with: the configured policy, and a media source for
// blobs, because the page plays its music from a blob of the fetched file (WebKitGTK's media
// engine cannot read a custom scheme); default-src 'self' alone would refuse that blob.
PolicySettings page_policy(const std::string& content_policy);

// Serves `request_path` with the fallbacks of resolve_page_request. HTML responses carry the
// completed content-security policy; a single byte range ("bytes=a-b", "bytes=a-", "bytes=-n")
// is answered with 206 and Content-Range, an unsatisfiable one with 416. None when no file (not
// even "/index.html") can be served.
std::optional<PageResponse> serve_page_request(const PageFiles& files, const PolicySettings& policy,
                                               std::string_view request_path,
                                               std::optional<std::string_view> range_header);

// The value of a header in a response, case-insensitive; none when absent.
std::optional<std::string> response_header(const PageResponse& response, std::string_view name);

} // namespace veltrane::shell

#include "commands/updates/manifest_url.hpp"

#include "http/url_parts.hpp"

#include <fmt/format.h>

namespace veltrane {
namespace {

// Whether the text holds ".." as written or once its percent-encoded dots are decoded: a server
// decodes "%2e" before it maps the path to a file.
bool climbs(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, 3) == "%2e" || text.substr(i, 3) == "%2E") {
            decoded += '.';
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded.find("..") != std::string::npos;
}

} // namespace

std::expected<std::string, std::string> resolve_manifest_url(std::string_view cdn_url,
                                                             std::string_view manifest_url,
                                                             std::string_view channel) {
    if (manifest_url.size() >= 4 && manifest_url.substr(0, 4) == "http") {
        auto manifest = http::url_parts(manifest_url);
        if (!manifest)
            return std::unexpected("Invalid manifest URL: failed to parse");
        auto base = http::url_parts(cdn_url);
        if (!base)
            return std::unexpected("Invalid CDN base URL");
        if (manifest->host != base->host)
            return std::unexpected("Invalid manifest URL: unexpected domain");
        // The parser has removed "." and ".." segments; what is left must not climb, also when
        // its dots are percent-encoded.
        if (manifest->path.find("..") != std::string::npos ||
            manifest->decoded_path.find("..") != std::string::npos)
            return std::unexpected("Invalid manifest URL: path traversal detected");
        return std::string(manifest_url);
    }
    if (climbs(manifest_url))
        return std::unexpected("Invalid manifest URL: path traversal detected");
    return fmt::format("{}/{}/{}", cdn_url, channel, manifest_url);
}

} // namespace veltrane

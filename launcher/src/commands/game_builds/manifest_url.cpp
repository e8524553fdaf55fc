#include "commands/game_builds/manifest_url.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<Url> parse_absolute(std::string_view text) {
    Url url(curl_url());
    if (!url)
        return std::nullopt;
    std::string copy(text); // curl wants a terminated string; an embedded NUL fails the parse
    if (copy.find('\0') != std::string::npos)
        return std::nullopt;
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return url;
}

// The host as the parser normalises it: domains in lower case (international names in their
// ASCII form), IPv6 addresses in brackets; none when the URL has no host.
std::optional<std::string> normalised_host(CURLU* url) {
    char* part = nullptr;
    CURLUcode rc = curl_url_get(url, CURLUPART_HOST, &part, CURLU_PUNYCODE);
    if (rc != CURLUE_OK) { // an international name without IDN support: take it as written
        // A name that does not convert (not UTF-8, say) can leave its copy here: free it first.
        curl_free(part);
        part = nullptr;
        rc = curl_url_get(url, CURLUPART_HOST, &part, 0);
    }
    if (rc != CURLUE_OK || !part)
        return std::nullopt;
    std::string host(part);
    curl_free(part);
    for (char& c : host)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return host;
}

std::string url_path(CURLU* url, unsigned flags) {
    char* part = nullptr;
    if (curl_url_get(url, CURLUPART_PATH, &part, flags) != CURLUE_OK || !part)
        return {};
    std::string path(part);
    curl_free(part);
    return path;
}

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
        auto manifest = parse_absolute(manifest_url);
        if (!manifest)
            return std::unexpected("Invalid manifest URL: failed to parse");
        auto base = parse_absolute(cdn_url);
        if (!base)
            return std::unexpected("Invalid CDN base URL");
        if (normalised_host(manifest->get()) != normalised_host(base->get()))
            return std::unexpected("Invalid manifest URL: unexpected domain");
        // The parser has removed "." and ".." segments; what is left must not climb, also when
        // its dots are percent-encoded.
        if (url_path(manifest->get(), 0).find("..") != std::string::npos ||
            url_path(manifest->get(), CURLU_URLDECODE).find("..") != std::string::npos)
            return std::unexpected("Invalid manifest URL: path traversal detected");
        return std::string(manifest_url);
    }
    if (climbs(manifest_url))
        return std::unexpected("Invalid manifest URL: path traversal detected");
    return fmt::format("{}/{}/{}", cdn_url, channel, manifest_url);
}

} // namespace veltrane

#include "http/url_parts.hpp"

#include <curl/curl.h>
#include <memory>

namespace veltrane::http {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::optional<std::string> host_of(CURLU* url) {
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

std::string path_of(CURLU* url, unsigned flags) {
    char* part = nullptr;
    if (curl_url_get(url, CURLUPART_PATH, &part, flags) != CURLUE_OK || !part)
        return {};
    std::string path(part);
    curl_free(part);
    return path;
}

} // namespace

std::optional<UrlParts> url_parts(std::string_view text) {
    // The parser wants a terminated string, so an embedded NUL would cut the URL short.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    Url url(curl_url());
    if (!url)
        return std::nullopt;
    std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    return UrlParts{host_of(url.get()), path_of(url.get(), 0), path_of(url.get(), CURLU_URLDECODE)};
}

std::expected<void, std::string> check_request_url(std::string_view text) {
    const std::string malformed = curl_easy_strerror(CURLE_URL_MALFORMAT);
    if (text.find('\0') != std::string_view::npos)
        return std::unexpected(malformed);
    Url url(curl_url());
    if (!url)
        return std::unexpected(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    std::string copy(text);
    // The flags a transfer parses its address with.
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(),
                     CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::unexpected(malformed);
    return {};
}

} // namespace veltrane::http

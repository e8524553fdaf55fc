#include "commands/game/hub_address.hpp"

#include "commands/game/hub_json.hpp"
#include "text/utf8.hpp"

#include <curl/curl.h>

namespace veltrane {
namespace {

size_t collect_body(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

} // namespace

std::string hub_url(std::string_view cdn_url) {
    while (cdn_url.ends_with('/'))
        cdn_url.remove_suffix(1);
    return std::string(cdn_url) + "/playtest/hub.json";
}

std::optional<std::string> fetch_hub_address(std::string_view cdn_url,
                                             const http::Timeouts& timeouts) {
    auto client = http::make_client(timeouts);
    if (!client)
        return std::nullopt;
    http::Request request;
    request.url = hub_url(cdn_url);
    auto easy = http::prepare(*client, request);
    if (!easy)
        return std::nullopt;
    std::string body;
    curl_easy_setopt(easy->get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy->get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy->get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy->get(), CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(easy->get(), CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(easy->get()) != CURLE_OK)
        return std::nullopt;
    long status = 0;
    curl_easy_getinfo(easy->get(), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400 && status <= 599)
        return std::nullopt;
    auto hub = hub_json_from_json(body);
    if (!hub)
        return std::nullopt;
    std::string address = text::trim(hub->hub_address);
    if (address.empty())
        return std::nullopt;
    return address;
}

std::string resolve_hub_address(const LauncherConfig& config, const http::Timeouts& timeouts) {
    if (auto address = fetch_hub_address(config.cdn_url, timeouts))
        return *address;
    return text::trim(config.hub_address);
}

} // namespace veltrane

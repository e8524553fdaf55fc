/*
 * Sends a streamed GET with only the URL and CDN redirect limit set; the status it returns is
 * dropped, so the handlers judge it.
 */
#include "commands/updates/cdn_get.hpp"

namespace veltrane {

std::expected<void, http::Failure> cdn_get(const http::Client& client, const std::string& url,
                                           http::StreamHandlers handlers) {
    http::Request request;
    request.url = url;
    request.max_redirects = cdn_max_redirects;
    auto status = http::send_streamed(client, request, std::move(handlers));
    if (!status)
        return std::unexpected(status.error());
    return {};
}

} // namespace veltrane

/*
 * Makes the updater's HTTP requests. is_https_url gates the endpoint, and updater_client adds the
 * settings' CA file to a new client. updater_request builds an https-only GET that follows up to
 * five redirects. fetch_release_document streams the body under a size limit and reduces the
 * outcome to one error text.
 */
#include "self_update/updater_http.hpp"

#include "text/http_status.hpp"

#include <fmt/format.h>

namespace veltrane::self_update {

bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i])
            return false;
    }
    return true;
}

std::expected<http::Client, std::string> updater_client(const UpdaterSettings& settings,
                                                        http::Timeouts timeouts) {
    auto client = http::make_client(timeouts);
    if (!client)
        return client;
    // An empty ca_file leaves the system trust store in use, as the settings describe.
    client->ca_file = settings.ca_file;
    return client;
}

http::Request updater_request(const std::string& url) {
    http::Request r;
    r.url = url;
    r.https_only = true;
    r.max_redirects = 5;
    return r;
}

std::expected<std::string, std::string> fetch_release_document(const UpdaterSettings& settings) {
    const std::string endpoint = release_endpoint(settings);
    if (!is_https_url(endpoint))
        return std::unexpected(
            fmt::format("The update endpoint must be an https address: {}", endpoint));
    auto client = updater_client(settings, settings.timeouts);
    if (!client)
        return std::unexpected(client.error());

    std::string body;
    long status = 0;
    bool too_large = false;
    http::StreamHandlers handlers{[&](const http::ResponseHead& head) {
                                      status = head.status;
                                      // A non-2xx head stops the transfer before any body is read.
                                      return status >= 200 && status < 300;
                                  },
                                  [&](std::string_view chunk) {
                                      // The check comes before appending, so the body never
                                      // exceeds the limit; e.g. with a limit of 10 and 8 bytes
                                      // held, a 3-byte chunk is refused.
                                      if (body.size() + chunk.size() >
                                          settings.max_document_bytes) {
                                          too_large = true;
                                          return false;
                                      }
                                      body.append(chunk);
                                      return true;
                                  }};
    auto sent = http::send_streamed(*client, updater_request(endpoint), handlers);
    // Causes are reported in this order: size, then HTTP status, then the transport error. The
    // transport message is used only when neither handler explains the failure.
    if (too_large)
        return std::unexpected(fmt::format("The release document is larger than {} bytes",
                                           settings.max_document_bytes));
    // A status of 0 means no response head arrived, so the transport error is reported instead.
    if (status != 0 && (status < 200 || status >= 300))
        return std::unexpected(
            fmt::format("Release document request failed: {}", text::status_text(status)));
    if (!sent)
        return std::unexpected("Release document request failed: " + sent.error().message);
    return body;
}

} // namespace veltrane::self_update

#include "commands/game_server/game_server_exchange.hpp"

#include <cstdlib>
#include <curl/curl.h>
#include <fmt/format.h>
#include <string_view>

namespace veltrane {
namespace {

struct Received {
    long status = 0;
    bool headers_complete = false; // the final (non-1xx) response's header block ended
    std::string body;
};

size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* r = static_cast<Received*>(user);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        auto blank = line.find(' ');
        r->status = blank == std::string_view::npos
                        ? 0
                        : std::strtol(std::string(line.substr(blank + 1, 3)).c_str(), nullptr, 10);
    } else if ((line == "\r\n" || line == "\n") && r->status >= 200) {
        r->headers_complete = true;
    }
    return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    static_cast<Received*>(user)->body.append(data, size * n);
    return size * n;
}

// A line break in a header value would start a header of its own on the wire.
std::optional<std::string> refuse_unsafe_header(const http::Request& request) {
    for (const auto& h : request.headers)
        if (h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return fmt::format("header {} holds a line break or NUL character", h.name);
    return std::nullopt;
}

} // namespace

std::expected<Exchange, std::string> exchange(const http::Client& client,
                                              const http::Request& request) {
    if (auto refused = refuse_unsafe_header(request))
        return std::unexpected(*refused);
    auto easy = http::prepare(client, request);
    if (!easy)
        return std::unexpected(easy.error());
    Received received;
    char error_buffer[CURL_ERROR_SIZE] = {0};
    CURL* h = easy->get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
    CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        return Exchange{status, std::move(received.body), std::nullopt};
    }
    std::string message = http::transfer_error(rc, error_buffer);
    if (!received.headers_complete)
        return std::unexpected(std::move(message));
    return Exchange{received.status, std::move(received.body), std::move(message)};
}

} // namespace veltrane

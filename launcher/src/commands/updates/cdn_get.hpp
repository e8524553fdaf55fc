#pragma once
// A GET to the CDN whose caller learns whether a failure came before the response head was
// complete (the request failed) or after it (the body could not be read).

#include "config/http_client.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// The head of the final response, filled in by response_head_callback (libcurl's header
// callback; its user data is a ResponseHead*).
struct ResponseHead {
    bool complete = false;
    long status = 0;
    std::vector<http::Header> headers;
};
std::size_t response_head_callback(char* data, std::size_t size, std::size_t count, void* user);

struct CdnGetFailure {
    bool after_head = false; // the head had arrived: the body failed
    bool stopped = false;    // a handler stopped the transfer
    std::string message;     // the HTTP client's message (empty when stopped)
};

struct CdnGetHandlers {
    // Runs once, when the head is complete; false stops the transfer.
    std::function<bool(const ResponseHead& head)> on_head;
    // Runs for each piece of the body; false stops the transfer.
    std::function<bool(std::string_view chunk)> on_chunk;
};

std::expected<void, CdnGetFailure> cdn_get(const http::Client& client, const std::string& url,
                                           CdnGetHandlers handlers);

// The whole body, at most `limit` bytes; more fails after the head with the message
// "body larger than {limit} bytes".
struct CdnBody {
    ResponseHead head;
    std::string body;
};
std::expected<CdnBody, CdnGetFailure> cdn_get_body(const http::Client& client,
                                                   const std::string& url, std::size_t limit);

} // namespace veltrane

#pragma once
// Sending one request to the game server. A response counts as arrived once its final status line
// and headers are in; a failure after that is a failure of the body, which the caller may ignore
// when it does not read the body.

#include "http/http_client.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

struct Exchange {
    long status = 0;
    std::string body;                      // as far as it was received
    std::optional<std::string> body_error; // set when the body could not be read to its end

    bool succeeded() const { return status >= 200 && status <= 299; }
};

// Fails (with the HTTP client's message) only when no response arrived: no connection, time-out,
// TLS failure, an address that does not parse, or a header value holding a line break. A body
// longer than `max_body` bytes is read no further: it counts as not read to its end.
std::expected<Exchange, std::string>
exchange(const http::Client& client, const http::Request& request,
         std::size_t max_body = std::numeric_limits<std::size_t>::max());

// A request whose reply body the caller reads: no response fails with `no_response` followed by
// the client's message, a status outside 2xx with `refused(status)`, and a body cut short or that
// `read` refuses with "Parse error: " and the reason.
template <class Read>
auto read_reply(const http::Client& client, const http::Request& request,
                std::string_view no_response, const std::function<std::string(long)>& refused,
                Read read) -> decltype(read(std::string_view())) {
    auto reply = exchange(client, request);
    if (!reply)
        return std::unexpected(std::string(no_response) + reply.error());
    if (!reply->succeeded())
        return std::unexpected(refused(reply->status));
    if (reply->body_error)
        return std::unexpected("Parse error: " + *reply->body_error);
    auto value = read(reply->body);
    if (!value)
        return std::unexpected("Parse error: " + value.error());
    return value;
}

// The client, or why it could not be built (the shared client's build failure).
using ClientOrError = std::expected<http::Client, std::string>;

} // namespace veltrane

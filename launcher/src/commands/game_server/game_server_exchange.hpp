#pragma once
// Sending one request to the game server. A response counts as arrived once its final status line
// and headers are in; a failure after that is a failure of the body, which the caller may ignore
// when it does not read the body.

#include "http/http_client.hpp"

#include <expected>
#include <optional>
#include <string>

namespace veltrane {

struct Exchange {
    long status = 0;
    std::string body;                      // as far as it was received
    std::optional<std::string> body_error; // set when the body could not be read to its end

    bool succeeded() const { return status >= 200 && status <= 299; }
};

// Fails (with the HTTP client's message) only when no response arrived: no connection, time-out,
// TLS failure, an address that does not parse, or a header value holding a line break.
std::expected<Exchange, std::string> exchange(const http::Client& client,
                                              const http::Request& request);

// The client, or why it could not be built (the shared client's build failure).
using ClientOrError = std::expected<http::Client, std::string>;

} // namespace veltrane

#pragma once
// The HTTP client: libcurl with the system's TLS trust store, one shared connection pool, a
// whole-request timeout and a connect timeout. Requests carry exactly the headers they are given
// (libcurl's default Accept and Expect headers are removed; no user agent).

#include "http/response_head.hpp"

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::http {

struct Timeouts {
    std::chrono::milliseconds total{30000}; // from connecting until the body has been read
    std::chrono::milliseconds connect{10000};
    // A long transfer has no whole-request limit: it has `head` from its start to receive the
    // response head, and then fails only when no body byte has arrived for `stall`. Left out of
    // an initialiser list, both take the whole-request limit given there.
    std::chrono::milliseconds head{total};
    std::chrono::milliseconds stall{total};
};

struct ConnectionPool; // libcurl share handle: connections, DNS, TLS sessions

// A handle to a client; copies share one connection pool.
struct Client {
    std::shared_ptr<ConnectionPool> pool;
    Timeouts timeouts;
    std::string ca_file; // PEM bundle of trusted authorities; empty: the system trust store
};

std::expected<Client, std::string> make_client(Timeouts timeouts = {});

// The process-wide client, built on first use. Failing to build it fails this and every later
// call with "Failed to build HTTP client".
std::expected<Client, std::string> http_client();

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers; // sent in this order
    std::optional<std::string> body;
    // Refuse any address, and any redirect target, that is not https; follow up to this many
    // redirects (0: a redirect is answered as the response it is).
    bool https_only = false;
    long max_redirects = 0;
    // Bounded by the head and stall limits of the client instead of its whole-request limit: a
    // game file or an update package, which may take long to arrive on a slow line.
    bool long_transfer = false;
};

// Why a request failed, and whether the final response head had arrived by then (a failure of
// the body) or not (no response).
struct Failure {
    std::string message;     // libcurl's, or the long-transfer limit's
    bool after_head = false; // the final response head had arrived
    bool stopped = false;    // a handler stopped the transfer ("aborted by handler")
};

// `on_head` runs once, when the final response head is complete (at the latest before the first
// body byte); returning false stops the transfer. `on_chunk` runs for each piece of the body;
// false stops the transfer.
struct StreamHandlers {
    std::function<bool(const ResponseHead& head)> on_head;
    std::function<bool(std::string_view chunk)> on_chunk;
};

// Streams one request; answers the final status. Any status is a response.
std::expected<long, Failure> send_streamed(const Client& client, const Request& request,
                                           StreamHandlers handlers);

struct Response {
    long status = 0;
    std::vector<Header> headers; // of the final response, names as received
    std::string body;
};

// Sends a request and reads the whole body. Fails (with libcurl's message) only when no response
// arrived or the body could not be read to its end; any status is a response.
std::expected<Response, std::string> send(const Client& client, const Request& request);

} // namespace veltrane::http

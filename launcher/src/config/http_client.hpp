#pragma once
// The HTTP client: libcurl with the system's TLS trust store, one shared connection pool, a
// whole-request timeout and a connect timeout. Requests carry exactly the headers they are given
// (libcurl's default Accept and Expect headers are removed; no user agent).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;
struct curl_slist;

namespace veltrane::http {

struct Timeouts {
    std::chrono::milliseconds total{30000}; // from connecting until the body has been read
    std::chrono::milliseconds connect{10000};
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

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<Header> headers; // sent in this order
    std::optional<std::string> body;
    // Refuse any address, and any redirect target, that is not https; follow up to this many
    // redirects (0: a redirect is answered as the response it is).
    bool https_only = false;
    long max_redirects = 0;
};

struct Response {
    long status = 0;
    std::vector<Header> headers; // of the final response, names as received
    std::string body;
};

// Sends a request and reads the whole body. Fails (with libcurl's message) only when no response
// arrived or the body could not be read to its end; any status is a response.
std::expected<Response, std::string> send(const Client& client, const Request& request);

// One "Name: value" line of a response head, the value without surrounding blanks and the line
// end; none for a line without a colon (the status line, the empty line ending the head).
std::optional<Header> parse_header_line(std::string_view line);

// The value of the first header named `name` (ASCII case-insensitive).
std::optional<std::string> header_value(const std::vector<Header>& headers, std::string_view name);

// Streams the body. `on_response` runs once before the first chunk with the status and headers;
// returning false stops the transfer. `on_chunk` runs for each piece; false stops the transfer.
// A transfer stopped by a handler fails with the text "aborted by handler".
struct StreamHandlers {
    std::function<bool(long status, const std::vector<Header>& headers)> on_response;
    std::function<bool(std::string_view chunk)> on_chunk;
};
std::expected<long, std::string> send_streamed(const Client& client, const Request& request,
                                               StreamHandlers handlers);

// A libcurl easy handle set up for `request` on `client` (URL, method, headers, body, timeouts,
// shared pool), for callers that drive transfers themselves (a multi handle). The caller sets the
// write and header callbacks.
class Easy {
  public:
    Easy() = default;
    Easy(Easy&& other) noexcept;
    Easy& operator=(Easy&& other) noexcept;
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;
    ~Easy();
    CURL* get() const { return handle_; }

  private:
    friend std::expected<Easy, std::string> prepare(const Client&, const Request&);
    CURL* handle_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::shared_ptr<std::string> body_;
    std::shared_ptr<ConnectionPool> pool_;
};
std::expected<Easy, std::string> prepare(const Client& client, const Request& request);

// libcurl's message for a finished transfer's result code, with its error buffer when set.
std::string transfer_error(int curl_code, const char* error_buffer);

} // namespace veltrane::http

#pragma once
// One request on a libcurl easy handle, set up on a client: URL, method, headers, body, timeouts
// and the shared pool, with callbacks that read the response head, hand the head and the body to
// the handlers and keep a long transfer's head and stall limits. Run it with curl_easy_perform or
// on a multi handle, then ask `outcome` what became of it.

#include "http/http_client.hpp"

#include <expected>
#include <memory>
#include <string>

typedef void CURL;

namespace veltrane::http {

class Transfer {
  public:
    Transfer(Transfer&&) noexcept;
    Transfer& operator=(Transfer&&) noexcept;
    ~Transfer();

    CURL* handle() const;
    const ResponseHead& head() const;
    // After the handle finished with libcurl's result code `curl_code`: the final status, or the
    // failure. A complete head that no body followed is handed to `on_head` here.
    std::expected<long, Failure> outcome(int curl_code);

    struct State;

  private:
    friend std::expected<Transfer, std::string> prepare(const Client&, const Request&,
                                                        StreamHandlers);
    explicit Transfer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

std::expected<Transfer, std::string> prepare(const Client& client, const Request& request,
                                             StreamHandlers handlers);

} // namespace veltrane::http

/*
 * Builds libcurl clients over one shared connection pool and runs requests through it. make_client
 * initialises libcurl once, then sets up a share handle for connections, DNS and TLS sessions,
 * guarded by the pool's per-kind mutexes. send_streamed prepares a transfer and performs it on the
 * calling thread, and send collects a whole response through that same path.
 */
#include "http/http_client.hpp"

#include "http/connection_pool.hpp"
#include "http/transfer.hpp"

namespace veltrane::http {
namespace {

// libcurl calls these around its use of shared data. data indexes one mutex per kind, so
// connections, DNS and TLS sessions lock apart; the access kind is ignored, so readers also hold
// the mutex alone.
void lock_cb(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<ConnectionPool*>(user)->locks[data].lock();
}

void unlock_cb(CURL*, curl_lock_data data, void* user) {
    static_cast<ConnectionPool*>(user)->locks[data].unlock();
}

// The static keeps the first result: curl_global_init runs once, and a failure is never retried.
bool global_init() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

} // namespace

std::expected<Client, std::string> make_client(Timeouts timeouts) {
    if (!global_init())
        return std::unexpected("Failed to build HTTP client");
    auto pool = std::make_shared<ConnectionPool>();
    pool->share = curl_share_init();
    if (!pool->share)
        return std::unexpected("Failed to build HTTP client");
    curl_share_setopt(pool->share, CURLSHOPT_LOCKFUNC, lock_cb);
    curl_share_setopt(pool->share, CURLSHOPT_UNLOCKFUNC, unlock_cb);
    // The share holds a raw pointer to the pool; the pool's destructor cleans up the share, so the
    // pointer never outlives it.
    curl_share_setopt(pool->share, CURLSHOPT_USERDATA, pool.get());
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return Client{std::move(pool), timeouts, {}};
}

std::expected<Client, std::string> http_client() {
    static const std::expected<Client, std::string> client = make_client();
    return client;
}

std::expected<long, Failure> send_streamed(const Client& client, const Request& request,
                                           StreamHandlers handlers) {
    auto transfer = prepare(client, request, std::move(handlers));
    // A failure to prepare means no request was sent, so neither after_head nor stopped is set.
    if (!transfer)
        return std::unexpected(Failure{transfer.error(), false, false});
    return transfer->outcome(curl_easy_perform(transfer->handle()));
}

std::expected<Response, std::string> send(const Client& client, const Request& request) {
    Response response;
    // Both handlers always return true, so send never stops a transfer itself; the headers are
    // those of the final head.
    StreamHandlers handlers{[&](const ResponseHead& head) {
                                response.headers = head.headers;
                                return true;
                            },
                            [&](std::string_view chunk) {
                                response.body.append(chunk);
                                return true;
                            }};
    auto status = send_streamed(client, request, std::move(handlers));
    if (!status)
        return std::unexpected(status.error().message);
    response.status = *status;
    return response;
}

} // namespace veltrane::http

/*
 * Wraps libcurl for the launcher. make_client sets up one share object inside a shared pool, so
 * connections, DNS answers and TLS sessions are reused across requests, with one mutex per kind of
 * shared data. prepare turns a Request into a configured easy handle that keeps the pool, header
 * list and body alive as long as the handle. send_streamed runs that handle, collects headers, and
 * passes status, headers and body chunks to the caller's handlers. send builds a whole Response
 * along the same path.
 */
#include "config/http_client.hpp"

#include <curl/curl.h>
#include <mutex>
#include <strings.h>

namespace veltrane::http {

// Held by shared_ptr in Client and in each Easy, so the share handle is cleaned up only after its
// last user is gone.
struct ConnectionPool {
    CURLSH* share = nullptr;
    // One mutex per curl_lock_data value, indexed by the value libcurl passes to the lock
    // callbacks.
    std::mutex locks[CURL_LOCK_DATA_LAST];

    ~ConnectionPool() {
        if (share)
            curl_share_cleanup(share);
    }
};

namespace {

// libcurl calls these around each access to shared data; `user` is the pool set as
// CURLOPT_USERDATA in make_client.
void lock_cb(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<ConnectionPool*>(user)->locks[data].lock();
}

void unlock_cb(CURL*, curl_lock_data data, void* user) {
    static_cast<ConnectionPool*>(user)->locks[data].unlock();
}

bool global_init() {
    // A function-local static, so curl_global_init runs once even across threads, and a failure is
    // remembered rather than retried.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// The comparison is case-insensitive, so a caller's "content-type" counts too.
bool is_content_type(const Header& h) {
    return strcasecmp(h.name.c_str(), "Content-Type") == 0;
}

struct Transfer {
    std::vector<Header> headers;
    bool reset_headers = false;
};

size_t header_cb(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    // A status line starts each response; clearing there keeps only the final response's headers,
    // which are the ones the handlers see.
    if (line.starts_with("HTTP/")) {
        t->headers.clear(); // a new response (after 100-continue or a redirect)
        return size * n;
    }
    // Lines without a colon, such as the blank line that ends the headers, are skipped.
    if (auto header = parse_header_line(line))
        t->headers.push_back(std::move(*header));
    // Returning the full length tells libcurl the line was taken; returning less would abort the
    // transfer.
    return size * n;
}

} // namespace

// Prefers the detailed text libcurl left in the error buffer, and falls back to the generic text
// for the code.
std::string transfer_error(int code, const char* error_buffer) {
    if (error_buffer && *error_buffer)
        return error_buffer;
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

std::expected<Client, std::string> make_client(Timeouts timeouts) {
    if (!global_init())
        return std::unexpected("Failed to build HTTP client");
    auto pool = std::make_shared<ConnectionPool>();
    pool->share = curl_share_init();
    if (!pool->share)
        return std::unexpected("Failed to build HTTP client");
    curl_share_setopt(pool->share, CURLSHOPT_LOCKFUNC, lock_cb);
    curl_share_setopt(pool->share, CURLSHOPT_UNLOCKFUNC, unlock_cb);
    // The pool's address stays valid because the pool lives on the heap behind the shared_ptr that
    // Client keeps.
    curl_share_setopt(pool->share, CURLSHOPT_USERDATA, pool.get());
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return Client{std::move(pool), timeouts, {}};
}

std::expected<Client, std::string> http_client() {
    // Built once per process; each call returns a copy that shares the same pool.
    static const std::expected<Client, std::string> client = make_client();
    return client;
}

Easy::Easy(Easy&& o) noexcept
    : handle_(o.handle_), headers_(o.headers_), body_(std::move(o.body_)),
      pool_(std::move(o.pool_)) {
    // The moved-from Easy's destructor then frees nothing.
    o.handle_ = nullptr;
    o.headers_ = nullptr;
}

Easy& Easy::operator=(Easy&& o) noexcept {
    if (this != &o) {
        // Frees this object's handle and list before taking over the other's; the self check keeps
        // an object from destroying what it is about to take.
        this->~Easy();
        new (this) Easy(std::move(o));
    }
    return *this;
}

Easy::~Easy() {
    if (handle_)
        curl_easy_cleanup(handle_);
    if (headers_)
        curl_slist_free_all(headers_);
}

std::expected<Easy, std::string> prepare(const Client& client, const Request& request) {
    Easy e;
    e.handle_ = curl_easy_init();
    if (!e.handle_)
        return std::unexpected("Failed to build HTTP client");
    // Holds the pool so the share outlives the handle that uses it.
    e.pool_ = client.pool;
    CURL* h = e.handle_;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // With https_only, plain http requests and redirects to http are refused.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
    if (request.max_redirects > 0) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.max_redirects);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                         request.https_only ? "https" : "http,https");
    }
    if (!client.ca_file.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, client.ca_file.c_str());
    // Keeps libcurl from using signals for timeouts, which matters when transfers run on worker
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SHARE, client.pool->share);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(client.timeouts.total.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(client.timeouts.connect.count()));

    bool has_content_type = false;
    for (const auto& hd : request.headers) {
        has_content_type = has_content_type || is_content_type(hd);
        e.headers_ = curl_slist_append(e.headers_, (hd.name + ": " + hd.value).c_str());
    }
    // An empty value removes the header libcurl would add itself: no Accept header, and no Expect
    // header, so a body is sent without waiting for 100-continue.
    e.headers_ = curl_slist_append(e.headers_, "Accept:");
    e.headers_ = curl_slist_append(e.headers_, "Expect:");
    // With a body, libcurl would otherwise add a form content type; it is removed unless the
    // caller set one.
    if (request.body && !has_content_type)
        e.headers_ = curl_slist_append(e.headers_, "Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, e.headers_);

    if (request.body) {
        // POSTFIELDS keeps only the pointer, so the body is copied into storage the Easy owns for
        // the whole transfer.
        e.body_ = std::make_shared<std::string>(*request.body);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(e.body_->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, e.body_->data());
        // A body with another method, such as PUT, is sent under that method's name.
        if (request.method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "POST") {
        // A POST with no body sends an empty body of length 0.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
    } else if (request.method == "HEAD") {
        // HEAD asks for headers only; GET is libcurl's default and needs no option.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    return e;
}

std::optional<Header> parse_header_line(std::string_view line) {
    // Splits at the first colon and trims only the value, so "Content-Length:  42\r\n" gives
    // {"Content-Length", "42"}.
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t'))
        value.remove_suffix(1);
    return Header{std::string(line.substr(0, colon)), std::string(value)};
}

std::optional<std::string> header_value(const std::vector<Header>& headers, std::string_view name) {
    // Equal length plus a case-insensitive compare, so "content-type" matches "Content-Type" but
    // not "Content-Type-X"; the first match wins.
    for (const auto& h : headers)
        if (h.name.size() == name.size() &&
            strncasecmp(h.name.data(), name.data(), name.size()) == 0)
            return h.value;
    return std::nullopt;
}

namespace {

// Per-transfer state for the callbacks: the collected headers, the caller's handlers, the handle
// for reading the status, whether on_response has run, and whether a handler stopped the transfer.
struct StreamState {
    Transfer transfer;
    StreamHandlers* handlers;
    CURL* handle;
    bool started = false;
    bool aborted = false;
};

size_t stream_write_cb(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<StreamState*>(user);
    // By the first body chunk the headers are complete, so status and headers go to on_response
    // once, before any chunk.
    if (!s->started) {
        s->started = true;
        long status = 0;
        curl_easy_getinfo(s->handle, CURLINFO_RESPONSE_CODE, &status);
        if (s->handlers->on_response && !s->handlers->on_response(status, s->transfer.headers)) {
            s->aborted = true;
            // Makes curl_easy_perform stop with a write error; the aborted flag lets send_streamed
            // report the handler instead.
            return CURL_WRITEFUNC_ERROR;
        }
    }
    if (s->handlers->on_chunk && !s->handlers->on_chunk(std::string_view(data, size * n))) {
        s->aborted = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size * n;
}

} // namespace

std::expected<long, std::string> send_streamed(const Client& client, const Request& request,
                                               StreamHandlers handlers) {
    auto easy = prepare(client, request);
    if (!easy)
        return std::unexpected(easy.error());
    StreamState state{{}, &handlers, easy->get()};
    // The buffer lives in this frame, which outlasts curl_easy_perform, so libcurl can write into
    // it during the transfer.
    char error_buffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(easy->get(), CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(easy->get(), CURLOPT_HEADERFUNCTION, header_cb);
    curl_easy_setopt(easy->get(), CURLOPT_HEADERDATA, &state.transfer);
    curl_easy_setopt(easy->get(), CURLOPT_WRITEFUNCTION, stream_write_cb);
    curl_easy_setopt(easy->get(), CURLOPT_WRITEDATA, &state);
    CURLcode rc = curl_easy_perform(easy->get());
    // Checked before rc, because an abort also makes rc a failure.
    if (state.aborted)
        return std::unexpected("aborted by handler");
    if (rc != CURLE_OK)
        return std::unexpected(transfer_error(rc, error_buffer));
    long status = 0;
    curl_easy_getinfo(easy->get(), CURLINFO_RESPONSE_CODE, &status);
    // A response with no body, such as HEAD or 204, never reached the write callback, so
    // on_response runs here, once.
    if (!state.started && handlers.on_response &&
        !handlers.on_response(status, state.transfer.headers))
        return std::unexpected("aborted by handler");
    return status;
}

std::expected<Response, std::string> send(const Client& client, const Request& request) {
    Response response;
    // These handlers store the status and headers and append each chunk to the body; they never
    // stop the transfer.
    StreamHandlers handlers{[&](long status, const std::vector<Header>& headers) {
                                response.status = status;
                                response.headers = headers;
                                return true;
                            },
                            [&](std::string_view chunk) {
                                response.body.append(chunk);
                                return true;
                            }};
    auto status = send_streamed(client, request, std::move(handlers));
    if (!status)
        return std::unexpected(status.error());
    // The returned status is the final one libcurl reports.
    response.status = *status;
    return response;
}

} // namespace veltrane::http

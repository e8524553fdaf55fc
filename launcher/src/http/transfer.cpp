/*
 * Builds one libcurl easy handle from a client and a request, and keeps everything the running
 * transfer needs in a heap-allocated State that each callback receives as its user pointer.
 * header_cb watches for the end of each head and hands the final one over, write_cb hands body
 * bytes to the handlers, and limits_cb keeps a long transfer's head and stall limits. After
 * libcurl finishes, `outcome` turns its result code and the stop reasons recorded here into a
 * status or a Failure. State sits behind a unique_ptr, so its address survives moves of Transfer
 * while libcurl holds pointers to it.
 */
#include "http/transfer.hpp"

#include "http/connection_pool.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <optional>
#include <strings.h>

namespace veltrane::http {

namespace {
using Clock = std::chrono::steady_clock;
}

struct Transfer::State {
    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    // Keeps the pool alive for as long as the handle refers to its share object (set with
    // CURLOPT_SHARE in `prepare`).
    std::shared_ptr<ConnectionPool> pool;
    StreamHandlers handlers;
    bool following_redirects = false;
    bool secure = false;       // an https request, which follows https redirects only
    std::string last_location; // of the latest redirect seen
    ResponseHead head;
    bool head_read = false; // `head` holds the final response's
    // Set before `on_head` runs, so the head is offered at most once even if the handler refuses
    // it.
    bool head_delivered = false;
    bool stopped = false;
    char error_buffer[CURL_ERROR_SIZE] = {};

    // A long transfer's limits and what they are measured against.
    Timeouts limits;
    Clock::time_point started = Clock::now();
    Clock::time_point last_data; // when the head ended or the last body byte arrived
    std::uint64_t received = 0;
    // The message `limits_cb` leaves when it aborts; `outcome` reports it instead of libcurl's
    // abort code.
    std::optional<std::string> limit_failure;

    // The destructor body runs before members are destroyed, so the easy handle is cleaned up
    // while `pool` still holds its share.
    ~State() {
        if (handle)
            curl_easy_cleanup(handle);
        if (headers)
            curl_slist_free_all(headers);
    }

    // Hands the final head over once. Its end is seen in the header callback; a body byte or the
    // end of the transfer without one hands over what libcurl holds at that point.
    bool deliver_head() {
        if (head_delivered)
            return true;
        head_delivered = true;
        // No final head was read in the header callback, so take whatever libcurl holds for the
        // latest response now.
        if (!head_read)
            head = read_response_head(handle);
        // The stall clock starts here, so time spent waiting for the head never counts against the
        // stall limit.
        last_data = Clock::now();
        // Without an `on_head` handler the head is accepted.
        return !handlers.on_head || handlers.on_head(head);
    }
};

namespace {

std::string seconds_text(std::chrono::milliseconds d) {
    // Milliseconds as seconds, trimmed by {:g}: 1500 gives "1.5 s" and 30000 gives "30 s".
    return fmt::format("{:g} s", static_cast<double>(d.count()) / 1000.0);
}

// libcurl calls this once per header line of every response, the blank line included; returning
// anything but the line's length stops the transfer.
size_t header_cb(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Transfer::State*>(user);
    // Lines after the final head (trailers of a chunked body) change nothing.
    if (s->head_delivered || !ends_head(std::string_view(data, size * n)))
        return size * n;
    // At the blank line, libcurl's header API holds the whole head of the latest response.
    s->head = read_response_head(s->handle);
    // A 301 with a Location header while following redirects is not final, so its target is
    // recorded and the next head is awaited; a 200 is final and is handed over at once.
    s->head_read = is_final(s->head, s->following_redirects);
    if (!s->head_read)
        s->last_location = header_value(s->head.headers, "Location").value_or("");
    if (s->head_read && !s->deliver_head()) {
        s->stopped = true;
        return 0; // stops the transfer
    }
    return size * n;
}

size_t write_cb(char* data, size_t size, size_t n, void* user) {
    auto* s = static_cast<Transfer::State*>(user);
    std::string_view chunk(data, size * n);
    // The first body byte hands over the head when the header callback did not; later calls find
    // it already delivered.
    if (!s->deliver_head() || (s->handlers.on_chunk && !s->handlers.on_chunk(chunk))) {
        s->stopped = true;
        // libcurl then ends the transfer with a write error, which `outcome` reports as an abort
        // because `stopped` is checked first.
        return CURL_WRITEFUNC_ERROR;
    }
    // `received` feeds the stall message, and `last_data` restarts the stall clock.
    s->received += chunk.size();
    s->last_data = Clock::now();
    return chunk.size();
}

// libcurl calls this at least once a second while the transfer lasts, data or not.
int limits_cb(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<Transfer::State*>(user);
    auto now = Clock::now();
    if (!s->head_delivered) {
        // Before the head arrives, the limit is measured from the start of the transfer; returning
        // nonzero makes libcurl abort.
        if (now - s->started < s->limits.head)
            return 0;
        s->limit_failure = fmt::format("Timed out after {} waiting for the response head",
                                       seconds_text(s->limits.head));
        return 1;
    }
    // After the head, it is measured from the last data. For example, with a 30000 ms stall limit
    // and no bytes for 31 s, after 1048576 of 2097152 bytes: "Transfer stalled: no data for 30 s,
    // 1048576 of 2097152 bytes received".
    if (now - s->last_data < s->limits.stall)
        return 0;
    // A total is known only when the response gave a Content-Length.
    auto total = s->head.content_length;
    s->limit_failure =
        total ? fmt::format("Transfer stalled: no data for {}, {} of {} bytes received",
                            seconds_text(s->limits.stall), s->received, *total)
              : fmt::format("Transfer stalled: no data for {}, {} bytes received",
                            seconds_text(s->limits.stall), s->received);
    return 1;
}

std::string transfer_error(CURLcode code, const char* error_buffer) {
    // libcurl's detailed message is preferred over the generic text for the code.
    if (error_buffer && *error_buffer)
        return error_buffer;
    return curl_easy_strerror(code);
}

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// libcurl says a redirect it refused has an unsupported protocol; what happened is plainer.
std::string failure_text(const Transfer::State& s, CURLcode code) {
    // A secure request allows only https redirects, so an http: Location that the last redirect
    // named explains an unsupported-protocol result.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && s.secure &&
        starts_with_ascii_nocase(s.last_location, "http:"))
        return "refused a redirect from https to http";
    return transfer_error(code, s.error_buffer);
}

bool is_content_type(const Header& h) {
    return strcasecmp(h.name.c_str(), "Content-Type") == 0;
}

} // namespace

Transfer::Transfer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Transfer::Transfer(Transfer&&) noexcept = default;
Transfer& Transfer::operator=(Transfer&&) noexcept = default;
Transfer::~Transfer() = default;

CURL* Transfer::handle() const {
    return state_->handle;
}

const ResponseHead& Transfer::head() const {
    return state_->head;
}

std::expected<long, Failure> Transfer::outcome(int curl_code) {
    // Order matters: an abort by a handler or by a limit also ends libcurl with an error code, and
    // that code must not hide the real reason.
    State& s = *state_;
    if (s.stopped)
        return std::unexpected(Failure{"aborted by handler", true, true});
    if (s.limit_failure)
        return std::unexpected(Failure{*s.limit_failure, s.head_delivered, false});
    if (curl_code != CURLE_OK)
        return std::unexpected(
            Failure{failure_text(s, static_cast<CURLcode>(curl_code)), s.head_delivered, false});
    // A response with no body (a HEAD request, say) never reached write_cb, so its head is handed
    // over here.
    if (!s.deliver_head()) // a response without a body
        return std::unexpected(Failure{"aborted by handler", true, true});
    long status = 0;
    curl_easy_getinfo(s.handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::expected<Transfer, std::string> prepare(const Client& client, const Request& request,
                                             StreamHandlers handlers) {
    auto state = std::make_unique<Transfer::State>();
    // Each early return below drops `state`, whose destructor frees what was set up so far.
    state->handle = curl_easy_init();
    if (!state->handle)
        return std::unexpected("Failed to build HTTP client");
    state->pool = client.pool;
    state->handlers = std::move(handlers);
    state->following_redirects = request.max_redirects > 0;
    state->limits = client.timeouts;
    CURL* h = state->handle;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
    if (request.max_redirects > 0) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.max_redirects);
        // A secure request never goes on without TLS.
        bool secure = request.https_only || starts_with_ascii_nocase(request.url, "https:");
        state->secure = secure;
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    }
    if (!client.ca_file.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, client.ca_file.c_str());
    // Keeps libcurl from using signals for its timeouts, which is required when transfers run on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SHARE, client.pool->share);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(client.timeouts.connect.count()));
    // A long transfer has no total timeout; the progress callback enforces the head and stall
    // limits instead, while any other request gets one overall limit.
    if (request.long_transfer) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, limits_cb);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, state.get());
    } else {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(client.timeouts.total.count()));
    }

    bool has_content_type = false;
    for (const auto& hd : request.headers) {
        has_content_type = has_content_type || is_content_type(hd);
        state->headers = curl_slist_append(state->headers, (hd.name + ": " + hd.value).c_str());
    }
    // A header given with no value removes libcurl's own: "Accept:" drops its default Accept, and
    // "Expect:" drops the 100-continue wait it adds to larger bodies.
    state->headers = curl_slist_append(state->headers, "Accept:");
    state->headers = curl_slist_append(state->headers, "Expect:");
    if (request.body && !has_content_type)
        state->headers = curl_slist_append(state->headers, "Content-Type:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, state->headers);

    if (request.body) {
        // CURLOPT_POSTFIELDS uses the caller's memory without copying it, so the body lives in
        // State for the whole transfer.
        state->body = *request.body;
        // An explicit size sends bytes after a NUL as well, instead of stopping at the first one.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(state->body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, state->body.data());
        // A body makes libcurl send POST; any other method replaces the verb it sends.
        if (request.method != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "POST") {
        // A bodiless POST sends an empty body of size zero.
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (request.method != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, state->error_buffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, header_cb);
    // The pointer stays valid after `Transfer` is moved, because State stays where it was
    // allocated.
    curl_easy_setopt(h, CURLOPT_HEADERDATA, state.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_cb);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, state.get());
    return Transfer(std::move(state));
}

} // namespace veltrane::http

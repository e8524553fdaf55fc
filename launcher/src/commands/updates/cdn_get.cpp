#include "commands/updates/cdn_get.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

namespace veltrane {

std::size_t response_head_callback(char* data, std::size_t size, std::size_t count, void* user) {
    auto* head = static_cast<ResponseHead*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) { // a new response: after 1xx, the final one follows
        head->complete = false;
        head->headers.clear();
        auto space = line.find(' ');
        head->status = 0;
        for (auto i = space + 1;
             space != std::string_view::npos && i < line.size() && line[i] >= '0' && line[i] <= '9';
             ++i)
            head->status = head->status * 10 + (line[i] - '0');
        return size * count;
    }
    if (line == "\r\n" || line == "\n") {
        if (head->status < 100 || head->status > 199)
            head->complete = true;
        return size * count;
    }
    if (auto header = http::parse_header_line(line))
        head->headers.push_back(std::move(*header));
    return size * count;
}

namespace {

struct GetState {
    ResponseHead head;
    CdnGetHandlers* handlers = nullptr;
    bool head_delivered = false;
    bool stopped = false;

    bool deliver_head() {
        if (head_delivered)
            return true;
        head_delivered = true;
        return !handlers->on_head || handlers->on_head(head);
    }
};

std::size_t head_cb(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<GetState*>(user);
    auto n = response_head_callback(data, size, count, &s->head);
    if (s->head.complete && !s->deliver_head()) {
        s->stopped = true;
        return 0; // stops the transfer
    }
    return n;
}

std::size_t body_cb(char* data, std::size_t size, std::size_t count, void* user) {
    auto* s = static_cast<GetState*>(user);
    if (!s->deliver_head() ||
        (s->handlers->on_chunk && !s->handlers->on_chunk(std::string_view(data, size * count)))) {
        s->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

} // namespace

std::expected<void, CdnGetFailure> cdn_get(const http::Client& client, const std::string& url,
                                           CdnGetHandlers handlers) {
    auto easy = http::prepare(client, {"GET", url, {}, std::nullopt});
    if (!easy)
        return std::unexpected(CdnGetFailure{false, false, easy.error()});
    GetState state;
    state.handlers = &handlers;
    char error_buffer[CURL_ERROR_SIZE] = {0};
    CURL* h = easy->get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, head_cb);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, body_cb);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    CURLcode rc = curl_easy_perform(h);
    if (state.stopped)
        return std::unexpected(CdnGetFailure{true, true, {}});
    if (rc != CURLE_OK)
        return std::unexpected(
            CdnGetFailure{state.head.complete, false, http::transfer_error(rc, error_buffer)});
    if (!state.deliver_head()) // a response without a body
        return std::unexpected(CdnGetFailure{true, true, {}});
    return {};
}

std::expected<CdnBody, CdnGetFailure> cdn_get_body(const http::Client& client,
                                                   const std::string& url, std::size_t limit) {
    CdnBody out;
    bool too_long = false;
    auto r = cdn_get(client, url,
                     {[&](const ResponseHead& head) {
                          out.head = head;
                          return true;
                      },
                      [&](std::string_view chunk) {
                          if (out.body.size() + chunk.size() > limit) {
                              too_long = true;
                              return false;
                          }
                          out.body.append(chunk);
                          return true;
                      }});
    if (too_long)
        return std::unexpected(
            CdnGetFailure{true, false, fmt::format("body larger than {} bytes", limit)});
    if (!r)
        return std::unexpected(r.error());
    return out;
}

} // namespace veltrane

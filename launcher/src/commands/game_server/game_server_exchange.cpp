/*
 * Sends one request and collects its status and body. Headers are refused before anything goes
 * out, the status is kept from the response head, and the body grows until it would pass max_body.
 * Whether the transfer failed before or after the head decides between an error and an Exchange
 * that carries the failure as body_error.
 */
#include "commands/game_server/game_server_exchange.hpp"

#include <fmt/format.h>
#include <string_view>

namespace veltrane {
namespace {

// A line break in a header value would start a header of its own on the wire.
std::optional<std::string> refuse_unsafe_header(const http::Request& request) {
    for (const auto& h : request.headers)
        if (h.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return fmt::format("header {} holds a line break or NUL character", h.name);
    return std::nullopt;
}

} // namespace

std::expected<Exchange, std::string> exchange(const http::Client& client,
                                              const http::Request& request, std::size_t max_body) {
    if (auto refused = refuse_unsafe_header(request))
        return std::unexpected(*refused);
    long status = 0;
    std::string body;
    bool too_long = false;
    auto sent = http::send_streamed(client, request,
                                    {[&](const http::ResponseHead& head) {
                                         status = head.status;
                                         return true;
                                     },
                                     [&](std::string_view chunk) {
                                         // Subtracting instead of adding cannot overflow, as
                                         // body.size() never exceeds max_body. For example, with
                                         // max_body 100, 90 bytes held and a 20-byte chunk, 20 >
                                         // 10 stops the transfer and nothing of the chunk is kept.
                                         if (chunk.size() > max_body - body.size()) {
                                             too_long = true;
                                             return false;
                                         }
                                         body.append(chunk);
                                         return true;
                                     }});
    if (sent)
        return Exchange{*sent, std::move(body), std::nullopt};
    if (!sent.error().after_head)
        return std::unexpected(std::move(sent.error().message));
    std::string why = too_long ? fmt::format("reply body longer than {} bytes", max_body)
                               : std::move(sent.error().message);
    return Exchange{status, std::move(body), std::move(why)};
}

} // namespace veltrane

/*
 * Splits a game-server URL into host text and port text, dropping a lower-case http or https
 * scheme and falling back to the default port.
 */
#include "commands/game/server_url.hpp"

#include <optional>

namespace veltrane {
namespace {

std::optional<unsigned> parse_port(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // The bound is checked after every digit, so long digit strings stop before they overflow.
        // For "70000" the value runs 7, 70, 700, 7000, 70000 and is rejected at the fifth digit.
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535)
            return std::nullopt;
    }
    return value;
}

} // namespace

ServerAddress split_server_url(std::string_view url) {
    std::string_view rest = url;
    if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    auto colon = rest.find(':');
    if (colon == std::string_view::npos)
        return {std::string(rest), std::to_string(default_server_port)};
    // A bad or empty port still keeps the host. "host:abc" gives host "host" and port "7350", and
    // so does "host:7350/x", because its port text holds the slash.
    unsigned port = parse_port(rest.substr(colon + 1)).value_or(default_server_port);
    return {std::string(rest.substr(0, colon)), std::to_string(port)};
}

} // namespace veltrane

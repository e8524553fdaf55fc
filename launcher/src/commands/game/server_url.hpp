#pragma once
// The game server's host and port as the game receives them, taken from `nakama_url`.

#include <string>
#include <string_view>

namespace veltrane {

// The game-server port given to the game when `nakama_url` names none, or one that does not parse.
inline constexpr unsigned default_server_port = 7350;

struct ServerAddress {
    std::string host;
    std::string port;
};

// Strips a lower-case "https://" or "http://", then splits at the first ":". The port text must be
// an optional "+" and decimal digits worth at most 65535; anything else gives 7350.
ServerAddress split_server_url(std::string_view url);

} // namespace veltrane

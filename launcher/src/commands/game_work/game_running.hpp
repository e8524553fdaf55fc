#pragma once

#include <functional>
#include <string_view>

namespace veltrane {

// The game's executable, directly inside the install folder; also the image name looked for.
inline constexpr std::string_view game_executable_name = "Veltrane.exe";

// Whether the game (Veltrane.exe) runs, by the system's process list.
bool is_game_running();

// The running check as the commands take it, so that their bodies can be run with another one.
using RunningCheck = std::function<bool()>;

} // namespace veltrane

#pragma once

namespace veltrane {

// Whether the game (Veltrane.exe) runs, by the system's process list.
bool is_game_running();

} // namespace veltrane

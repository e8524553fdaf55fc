/*
 * Gives the game-running check; as written it answers false.
 */
#include "commands/game/game_running.hpp"

namespace veltrane {

bool is_game_running() { return false; }

} // namespace veltrane

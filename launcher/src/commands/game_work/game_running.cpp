/*
 * Asks the platform's process list whether the game's executable image is running.
 */
#include "commands/game_work/game_running.hpp"

#include "platform/processes.hpp"

namespace veltrane {

bool is_game_running() {
    return platform::image_running(game_executable_name);
}

} // namespace veltrane

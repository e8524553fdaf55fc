/*
 * Gives the game area's command specs; the list is empty.
 */
#include "main/command_table.hpp"

namespace veltrane {

std::vector<CommandSpec> game_command_specs() {
    return {};
}

} // namespace veltrane

/*
 * Gives the auth area no command specs: the list is empty.
 */
#include "main/command_table.hpp"

namespace veltrane {

std::vector<CommandSpec> auth_command_specs() {
    return {};
}

} // namespace veltrane

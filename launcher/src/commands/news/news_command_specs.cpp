/*
 * The news area adds no command specs: this list is always empty.
 */
#include "main/command_table.hpp"

namespace veltrane {

std::vector<CommandSpec> news_command_specs() {
    return {};
}

} // namespace veltrane

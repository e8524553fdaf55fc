#include "main/command_table.hpp"

namespace veltrane {

// The updates area contributes no command specs, so the list stays empty.
std::vector<CommandSpec> updates_command_specs() {
    return {};
}

} // namespace veltrane

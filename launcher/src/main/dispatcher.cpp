/*
 * Hands a page call to dispatch_from over the full command table.
 */
#include "main/dispatcher.hpp"

#include "dispatch/dispatch_from.hpp"
#include "main/command_table.hpp"

namespace veltrane {

bool dispatch_command(PageCall call) {
    return dispatch_from(command_table(), std::move(call));
}

} // namespace veltrane

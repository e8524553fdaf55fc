#pragma once
// The one table of the shell's services: every "plugin:" call the shell answers, by its name.

#include "shell/services.hpp"

#include <span>
#include <string_view>

namespace veltrane::shell {

std::span<const ServiceEntry> service_table();

// The row for `key` (the call's name after "plugin:"); none when no service answers it.
const ServiceEntry* find_service(std::string_view key);

} // namespace veltrane::shell

#pragma once
// The address check of the link opener: only mailto:, tel:, http:// and https:// targets with
// something after the scheme are opened in the system's default handler.

#include <string_view>

namespace veltrane {

bool link_target_allowed(std::string_view target);

} // namespace veltrane

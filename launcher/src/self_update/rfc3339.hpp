#pragma once
// Checks a date and time in the RFC 3339 form, e.g. "2024-05-01T12:30:00Z" or
// "2024-05-01T12:30:00.5+02:00".

#include <string_view>

namespace veltrane::self_update {

bool is_rfc3339_date_time(std::string_view text);

} // namespace veltrane::self_update

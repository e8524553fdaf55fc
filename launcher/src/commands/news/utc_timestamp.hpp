#pragma once
#include <cstdint>
#include <string>

namespace veltrane {

// Unix seconds as "YYYY-MM-DDThh:mm:ssZ" (UTC, proleptic Gregorian; the year has at least four
// digits).
std::string format_utc_timestamp(std::uint64_t unix_seconds);

} // namespace veltrane

#include "commands/news/utc_timestamp.hpp"

#include <fmt/format.h>

namespace veltrane {

std::string format_utc_timestamp(std::uint64_t unix_seconds) {
    const std::uint64_t days = unix_seconds / 86400;
    const std::uint64_t rest = unix_seconds % 86400;

    // Civil date from a day count in closed form (400-year eras of 146097 days, years starting
    // in March), so that any 64-bit count takes the same few steps.
    const std::uint64_t z = days + 719468;
    const std::uint64_t era = z / 146097;
    const std::uint64_t day_of_era = z - era * 146097;
    const std::uint64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::uint64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::uint64_t month_from_march = (5 * day_of_year + 2) / 153;
    const std::uint64_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
    const std::uint64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
    const std::uint64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rest / 3600,
                       rest % 3600 / 60, rest % 60);
}

} // namespace veltrane

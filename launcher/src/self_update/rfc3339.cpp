/*
 * Checks the strict RFC 3339 date-time form of a release's pub_date. Date and time fields sit at
 * fixed positions and are range-checked. An optional fraction must have at least one digit. The
 * text must then end with "Z" or with a "+hh:mm" or "-hh:mm" offset.
 */
#include "self_update/rfc3339.hpp"

namespace veltrane::self_update {
namespace {

// Reads `count` digits at `pos` into `out`; false when any is not a digit.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    // Bounds are checked before any access, so a probe past the end simply fails; e.g.
    // digits("2024", 2, 4, x) is false.
    if (pos + count > s.size())
        return false;
    out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

int days_in_month(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

bool is_rfc3339_date_time(std::string_view s) {
    int year, month, day, hour, minute, second;
    // The shortest valid text, "2024-05-01T12:30:00Z", has 20 characters, so the size check
    // protects every fixed index used after it.
    if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) ||
        s[7] != '-' || !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') ||
        !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
        !digits(s, 17, 2, second))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 60) // 60: a leap second
        return false;
    std::size_t pos = 19;
    if (s[pos] == '.') {
        std::size_t start = ++pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
            ++pos;
        if (pos == start)
            return false;
    }
    // A text that ends right after the seconds or the fraction has no zone and is refused.
    if (pos >= s.size())
        return false;
    if (s[pos] == 'Z' || s[pos] == 'z')
        return pos + 1 == s.size();
    int off_hour, off_minute;
    return (s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() &&
           digits(s, pos + 1, 2, off_hour) && s[pos + 3] == ':' &&
           digits(s, pos + 4, 2, off_minute) && off_hour <= 23 && off_minute <= 59;
}

} // namespace veltrane::self_update

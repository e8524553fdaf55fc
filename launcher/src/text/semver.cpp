/*
 * Parses and orders semantic versions held as SemVer values. parse_semver peels off build metadata
 * at the first "+", then the pre-release at the first "-" of what remains, and requires the core
 * to be exactly three numbers. compare_semver orders by the numbers, then the pre-release, then
 * build metadata, using one identifier comparison for both suffixes.
 */
#include "text/semver.hpp"

#include <vector>

namespace veltrane::text {
namespace {

bool is_digits(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool is_identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
    // Rejects empty text, non-digits and leading zeros ("0" itself passes); the test before each
    // step keeps n * 10 + d within 64 bits, so 18446744073709551616 fails instead of wrapping.
    if (!is_digits(s) || (s.size() > 1 && s[0] == '0'))
        return std::nullopt;
    std::uint64_t n = 0;
    for (char c : s) {
        auto d = static_cast<std::uint64_t>(c - '0');
        if (n > (UINT64_MAX - d) / 10)
            return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto dot = s.find('.');
        // One part per dot with empty parts kept: "1..2" gives "1", "" and "2", and "" gives one
        // empty part, which every caller rejects.
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos)
            return parts;
        s.remove_prefix(dot + 1);
    }
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric pre-release identifiers must not
// have leading zeros (build identifiers may).
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
    for (auto id : split_dots(s)) {
        if (id.empty())
            return false;
        for (char c : id)
            if (!is_identifier_char(c))
                return false;
        if (numeric_without_leading_zero && is_digits(id) && id.size() > 1 && id[0] == '0')
            return false;
    }
    return true;
}

// Numeric identifiers compare by value (then, for equal values, the longer form ranks higher:
// build metadata may carry leading zeros), numeric below alphanumeric, alphanumeric by bytes; a
// list that is a prefix of the other ranks lower.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
    auto xs = split_dots(a);
    auto ys = split_dots(b);
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        auto x = xs[i];
        auto y = ys[i];
        bool xn = is_digits(x);
        bool yn = is_digits(y);
        if (xn && yn) {
            // Leading zeros are stripped before comparing by length and then bytes, so 9 ranks
            // below 10, and "007" ties with "7" until the final length test puts the shorter form
            // lower.
            auto xv = x.substr(std::min(x.find_first_not_of('0'), x.size()));
            auto yv = y.substr(std::min(y.find_first_not_of('0'), y.size()));
            if (auto c = xv.size() <=> yv.size(); c != 0)
                return c;
            if (auto c = xv.compare(yv) <=> 0; c != 0)
                return c;
            if (auto c = x.size() <=> y.size(); c != 0)
                return c;
        } else if (xn != yn) {
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = x.compare(y) <=> 0; c != 0) {
            return c;
        }
    }
    return xs.size() <=> ys.size();
}

} // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    // The "+" is searched first, so a "-" inside build metadata is never taken for a pre-release:
    // for "1.2.3-rc.1+b-2" the build is "b-2" and the pre-release "rc.1".
    auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (!valid_identifiers(v.build, false))
            return std::nullopt;
        text = text.substr(0, plus);
    }
    // Only the first "-" splits, so later hyphens stay in the pre-release: "1.0.0-alpha-1" has
    // pre-release "alpha-1".
    auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        v.pre_release = std::string(text.substr(dash + 1));
        if (!valid_identifiers(v.pre_release, true))
            return std::nullopt;
        text = text.substr(0, dash);
    }
    auto core = split_dots(text);
    if (core.size() != 3)
        return std::nullopt;
    auto major = parse_number(core[0]);
    auto minor = parse_number(core[1]);
    auto patch = parse_number(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0)
        return c;
    if (auto c = a.minor <=> b.minor; c != 0)
        return c;
    if (auto c = a.patch <=> b.patch; c != 0)
        return c;
    // A version with a pre-release ranks below the same version without one.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    // Reached with both pre-releases empty or both present; only the second case needs comparing.
    if (!a.pre_release.empty())
        if (auto c = compare_identifiers(a.pre_release, b.pre_release); c != 0)
            return c;
    // Build metadata breaks the tie; none ranks below any.
    if (a.build.empty() != b.build.empty())
        return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    if (!a.build.empty())
        return compare_identifiers(a.build, b.build);
    return std::strong_ordering::equal;
}

} // namespace veltrane::text

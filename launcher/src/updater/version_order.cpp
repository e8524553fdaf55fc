/*
 * Parses release versions into Version values with a reason for every rejection, orders them and
 * writes them back. parse_version splits off build metadata at the first "+", then pre-release
 * identifiers at the first "-", then reads three numbers, wording each failure into one message
 * that quotes the whole input. compare_versions orders by the numbers and then the pre-release,
 * never looking at build metadata, so versions that differ only there compare equal; version_text
 * rebuilds the text from the parts.
 */
#include "updater/version_order.hpp"

#include <charconv>
#include <fmt/format.h>

namespace veltrane::updater {
namespace {

bool is_digits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool is_identifier(std::string_view s) {
    return !s.empty() &&
           s.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-") ==
               std::string_view::npos;
}

std::expected<std::uint64_t, std::string> read_number(std::string_view part,
                                                      std::string_view what) {
    if (!is_digits(part))
        return std::unexpected(fmt::format("the {} number is not a whole number", what));
    if (part.size() > 1 && part.front() == '0')
        return std::unexpected(fmt::format("the {} number has a leading zero", what));
    std::uint64_t n = 0;
    // Digits and leading zeros were checked already, so from_chars can only fail here by overflow,
    // as for 18446744073709551616.
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (ec != std::errc() || end != part.data() + part.size())
        return std::unexpected(fmt::format("the {} number is too large", what));
    return n;
}

std::vector<std::string_view> split_dots(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto dot = s.find('.');
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos)
            return parts;
        s.remove_prefix(dot + 1);
    }
}

} // namespace

std::expected<Version, std::string> parse_version(std::string_view text) {
    auto fail = [&](const std::string& why) {
        // Quotes the full input, not what is left of it: "1.2" fails as invalid version "1.2":
        // expected MAJOR.MINOR.PATCH.
        return std::unexpected(fmt::format("invalid version \"{}\": {}", text, why));
    };
    std::string_view rest = text;
    Version v;
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        auto build = rest.substr(plus + 1);
        // Build identifiers may carry leading zeros, so only their characters and non-emptiness
        // are checked; an empty build after "+" fails because split_dots yields one empty part.
        for (auto id : split_dots(build))
            if (!is_identifier(id))
                return fail("malformed build metadata");
        v.build = std::string(build);
        rest = rest.substr(0, plus);
    }
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto id : split_dots(rest.substr(dash + 1))) {
            if (!is_identifier(id))
                return fail("malformed pre-release part");
            if (is_digits(id) && id.size() > 1 && id.front() == '0')
                return fail("a numeric pre-release identifier has a leading zero");
            // Stored one identifier per element, so the comparison need not split again.
            v.pre_release.emplace_back(id);
        }
        rest = rest.substr(0, dash);
    }
    auto numbers = split_dots(rest);
    if (numbers.size() != 3)
        return fail("expected MAJOR.MINOR.PATCH");
    const char* names[] = {"major", "minor", "patch"};
    // Each core number is paired with its field and its name, so one loop reads all three.
    std::uint64_t* slots[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        auto n = read_number(numbers[i], names[i]);
        if (!n)
            return fail(n.error());
        *slots[i] = *n;
    }
    return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (auto c = a.major <=> b.major; c != 0)
        return c;
    if (auto c = a.minor <=> b.minor; c != 0)
        return c;
    if (auto c = a.patch <=> b.patch; c != 0)
        return c;
    if (a.pre_release.empty() && b.pre_release.empty())
        return std::strong_ordering::equal;
    // A version without a pre-release ranks above one with it: 1.0.0 is greater than 1.0.0-rc.1.
    if (a.pre_release.empty())
        return std::strong_ordering::greater;
    if (b.pre_release.empty())
        return std::strong_ordering::less;
    for (std::size_t i = 0; i < a.pre_release.size() && i < b.pre_release.size(); ++i) {
        const auto& x = a.pre_release[i];
        const auto& y = b.pre_release[i];
        bool xn = is_digits(x), yn = is_digits(y);
        std::strong_ordering c = std::strong_ordering::equal;
        if (xn && yn) // no leading zeros: a longer number is the larger one
            c = x.size() != y.size() ? x.size() <=> y.size() : x.compare(y) <=> 0;
        else if (xn != yn)
            c = xn ? std::strong_ordering::less : std::strong_ordering::greater;
        else
            c = x.compare(y) <=> 0;
        if (c != 0)
            return c;
    }
    // When one list is a prefix of the other the longer ranks higher: 1.0.0-alpha is below
    // 1.0.0-alpha.1.
    return a.pre_release.size() <=> b.pre_release.size();
}

std::string version_text(const Version& v) {
    std::string out = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
    for (std::size_t i = 0; i < v.pre_release.size(); ++i)
        out += (i == 0 ? "-" : ".") + v.pre_release[i];
    if (!v.build.empty())
        out += "+" + v.build;
    return out;
}

} // namespace veltrane::updater

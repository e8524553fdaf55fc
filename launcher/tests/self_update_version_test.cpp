/*
 * Checks the launcher's version parsing, ordering and date-time validation through three
 * parameterised suites that each pair an input with its expected outcome. The ordering suite needs
 * both strings to parse before it compares them. The parsing suite also requires each accepted
 * text to print back exactly as written. The date suite only checks whether is_rfc3339_date_time
 * accepts the text.
 */
#include "self_update/rfc3339.hpp"
#include "self_update/version_order.hpp"

#include <gtest/gtest.h>

namespace veltrane::self_update {
namespace {

// One ordering case holds two version texts and the expected sign of their comparison.
struct OrderCase {
    const char* a;
    const char* b;
    int expected; // sign of a compared with b
};

class VersionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrder, FollowsPrecedence) {
    const auto& c = GetParam();
    auto a = parse_version(c.a);
    auto b = parse_version(c.b);
    // ASSERT stops the case before either result is dereferenced, and prints the pair whenever one
    // of them fails to parse.
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    auto order = compare_versions(*a, *b);
    // compare_versions may return any magnitude, so the result is reduced to a sign: a result of 7
    // becomes 1, and -3 becomes -1.
    int sign = order < 0 ? -1 : order > 0 ? 1 : 0;
    EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
}

// Numeric fields compare as numbers, so 10 ranks above 9. A pre-release ranks below its release,
// and "+build" metadata does not count. At an equal prefix, a shorter pre-release ranks lower, and
// a numeric identifier ranks below an alphanumeric one. The largest 64-bit value,
// 18446744073709551615, is still accepted as a major number.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOrder,
    ::testing::Values(OrderCase{"1.2.4", "1.2.3", 1}, OrderCase{"1.2.3", "1.2.3", 0},
                      OrderCase{"1.10.0", "1.9.9", 1}, OrderCase{"2.0.0", "1.99.99", 1},
                      OrderCase{"1.2.3-rc.1", "1.2.3", -1}, OrderCase{"1.2.3+build.9", "1.2.3", 0},
                      OrderCase{"1.0.0-alpha", "1.0.0-alpha.1", -1},
                      OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
                      OrderCase{"1.0.0-beta.2", "1.0.0-beta.11", -1},
                      OrderCase{"1.0.0-rc.1", "1.0.0-beta.11", 1},
                      OrderCase{"18446744073709551615.0.0", "1.0.0", 1}));

struct ParseCase {
    const char* text;
    bool ok;
};

class VersionText : public ::testing::TestWithParam<ParseCase> {};

// A successful parse must round-trip through version_text, so the pre-release and build parts are
// kept as written.
TEST_P(VersionText, ParsesOnlyTheStrictForm) {
    const auto& c = GetParam();
    auto v = parse_version(c.text);
    // v.error() is read only when parsing failed, and it adds the parser's reason to the failure
    // output.
    EXPECT_EQ(v.has_value(), c.ok) << c.text << (v ? "" : " -> " + v.error());
    if (v) {
        EXPECT_EQ(version_text(*v), c.text);
    }
}

// The rejected forms are: two or four fields, a leading zero in a field or in a numeric
// pre-release identifier, an empty pre-release or build part, an empty field, leading whitespace,
// a "v" prefix, a major number of 2^64 (which overflows), and an underscore in an identifier.
INSTANTIATE_TEST_SUITE_P(Cases, VersionText,
                         ::testing::Values(ParseCase{"1.2.3", true}, ParseCase{"0.0.0", true},
                                           ParseCase{"1.2.3-rc.1+sha.5114f85", true},
                                           ParseCase{"1.2", false}, ParseCase{"1.2.3.4", false},
                                           ParseCase{"01.2.3", false}, ParseCase{"1.2.3-01", false},
                                           ParseCase{"1.2.3-", false}, ParseCase{"1.2.3+", false},
                                           ParseCase{"1..3", false}, ParseCase{" 1.2.3", false},
                                           ParseCase{"v1.2.3", false},
                                           ParseCase{"18446744073709551616.0.0", false},
                                           ParseCase{"1.2.3-rc_1", false}));

struct DateCase {
    const char* text;
    bool ok;
};

class DateTime : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTime, AcceptsOnlyRfc3339) {
    EXPECT_EQ(is_rfc3339_date_time(GetParam().text), GetParam().ok) << GetParam().text;
}

// The accepted forms are: lowercase t and z, fractional seconds with a colon offset, the leap day
// of 2024 and a leap second of 60. The rejected forms are: 29 February 2023, month 13, hour 24, a
// missing offset, a date alone, a dot with no digits, an offset without a colon, a trailing space
// and the empty string.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTime,
    ::testing::Values(
        DateCase{"2024-05-01T12:30:00Z", true}, DateCase{"2024-05-01t12:30:00z", true},
        DateCase{"2024-05-01T12:30:00.123456+02:00", true},
        DateCase{"2024-02-29T00:00:00-05:30", true}, DateCase{"2016-12-31T23:59:60Z", true},
        DateCase{"2023-02-29T00:00:00Z", false}, DateCase{"2024-13-01T00:00:00Z", false},
        DateCase{"2024-05-01T24:00:00Z", false}, DateCase{"2024-05-01T12:30:00", false},
        DateCase{"2024-05-01", false}, DateCase{"2024-05-01T12:30:00.Z", false},
        DateCase{"2024-05-01T12:30:00+0200", false}, DateCase{"2024-05-01T12:30:00Z ", false},
        DateCase{"", false}));

} // namespace
} // namespace veltrane::self_update

/*
 * Checks that parse_semver accepts only strict version text, and that compare_semver follows
 * semantic-versioning precedence with build metadata breaking ties; each order case is checked in
 * both directions.
 */
#include "text/semver.hpp"

#include <gtest/gtest.h>

namespace veltrane::text {
namespace {

struct ParseCase {
    const char* text;
    bool ok;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class SemVerParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SemVerParse, AcceptsOnlyStrictVersions) {
    auto c = GetParam();
    EXPECT_EQ(parse_semver(c.text).has_value(), c.ok) << c.text;
}

// Leading zeros are refused in the three numbers and in numeric pre-release identifiers but
// allowed in build metadata. 18446744073709551615, the largest unsigned 64-bit value, parses; one
// more does not. Empty identifiers, underscores, a v prefix and surrounding spaces all fail.
INSTANTIATE_TEST_SUITE_P(
    Forms, SemVerParse,
    ::testing::Values(
        ParseCase{"1.2.3", true}, ParseCase{"0.0.0", true}, ParseCase{"1.2.3-rc.1", true},
        ParseCase{"1.2.3-0.a-b.9", true}, ParseCase{"1.2.3+7", true},
        ParseCase{"1.2.3+007.x-y", true}, ParseCase{"1.2.3-beta+exp.sha.5114f85", true},
        ParseCase{"18446744073709551615.0.0", true}, ParseCase{"18446744073709551616.0.0", false},
        ParseCase{"v1.2.4", false}, ParseCase{"1.2", false}, ParseCase{"", false},
        ParseCase{"1.2.3.4", false}, ParseCase{"01.2.3", false}, ParseCase{"1.02.3", false},
        ParseCase{"1.2.3-01", false}, ParseCase{"1.2.3-", false}, ParseCase{"1.2.3+", false},
        ParseCase{"1.2.3-a..b", false}, ParseCase{"1.2.3+a_b", false}, ParseCase{" 1.2.3", false},
        ParseCase{"1.2.3 ", false}, ParseCase{"soon", false}, ParseCase{"1.-2.3", false}));

struct OrderCase {
    const char* lower;
    const char* higher;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.lower << " < " << c.higher;
}

class SemVerOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(SemVerOrder, RanksAsSemanticVersioningWithBuildMetadataLast) {
    auto c = GetParam();
    auto a = parse_semver(c.lower);
    auto b = parse_semver(c.higher);
    ASSERT_TRUE(a && b) << c.lower << " " << c.higher;
    // Testing both directions catches a comparison that only reports inequality or isn't
    // antisymmetric.
    EXPECT_TRUE(compare_semver(*a, *b) < 0) << c.lower << " < " << c.higher;
    EXPECT_TRUE(compare_semver(*b, *a) > 0) << c.higher << " > " << c.lower;
}

// The cases expect build metadata to order like pre-release identifiers: numbers compare
// numerically, numbers sort before words, and a shorter list sorts first. They also expect "1"
// below "01", and a pre-release to stay below its release even when it carries metadata.
INSTANTIATE_TEST_SUITE_P(
    Precedence, SemVerOrder,
    ::testing::Values(OrderCase{"1.2.3", "1.2.4"}, OrderCase{"1.2.3", "1.10.0"},
                      OrderCase{"1.9.9", "2.0.0-rc.1"}, OrderCase{"1.2.3-beta", "1.2.3"},
                      OrderCase{"1.0.0-alpha", "1.0.0-alpha.1"},
                      OrderCase{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
                      OrderCase{"1.0.0-alpha.beta", "1.0.0-beta"},
                      OrderCase{"1.0.0-beta.2", "1.0.0-beta.11"},
                      OrderCase{"1.0.0-beta.11", "1.0.0-rc.1"}, OrderCase{"1.0.0-rc.1", "1.0.0"},
                      // Build metadata breaks the tie; none ranks lowest.
                      OrderCase{"1.2.3", "1.2.3+7"}, OrderCase{"1.2.3+7", "1.2.3+8"},
                      OrderCase{"1.2.3+9", "1.2.3+10"}, OrderCase{"1.2.3+1", "1.2.3+a"},
                      OrderCase{"1.2.3+a", "1.2.3+a.1"}, OrderCase{"1.2.3+1", "1.2.3+01"},
                      OrderCase{"1.2.3-rc.1+9", "1.2.3"}));

// The full form with both suffixes must compare as zero against an identical parse.
TEST(SemVer, EqualVersionsCompareEqual) {
    auto a = parse_semver("1.2.3-rc.1+b.7");
    auto b = parse_semver("1.2.3-rc.1+b.7");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(compare_semver(*a, *b) == 0);
}

} // namespace
} // namespace veltrane::text

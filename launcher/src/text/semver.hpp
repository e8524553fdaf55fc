#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-pre-release][+build]) and their order: numbers, then
// pre-release precedence, then build metadata, where no build metadata ranks lowest.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane::text {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release; // without the "-"; empty when none
    std::string build;       // without the "+"; empty when none
};

// Strict parse: three numbers without leading zeros, no "v", no white space.
std::optional<SemVer> parse_semver(std::string_view text);

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b);

} // namespace veltrane::text

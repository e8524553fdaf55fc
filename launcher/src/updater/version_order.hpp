#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, optional -pre-release and +build parts) and their
// precedence order, as the self-update compares an offered launcher with the running one.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release; // dot-separated identifiers; empty: a release
    std::string build;                    // ignored by the order
};

// Strict form: no leading zeros in numbers, no empty identifiers, no white space.
std::expected<Version, std::string> parse_version(std::string_view text);

// Precedence: numbers first; a pre-release sorts before its release; identifiers compared
// one by one (numeric ones as numbers, below alphanumeric ones); build metadata ignored.
std::strong_ordering compare_versions(const Version& a, const Version& b);

// "1.2.3-rc.1+abc" back as text.
std::string version_text(const Version& v);

} // namespace veltrane::updater

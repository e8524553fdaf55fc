#pragma once
// The self-update's order of launcher versions: semantic-version precedence, where build metadata
// is ignored (the CDN's order, text::compare_semver, lets it break ties on purpose).

#include "text/semver.hpp"

#include <compare>
#include <expected>
#include <string>
#include <string_view>

namespace veltrane::self_update {

using Version = text::SemVer;

// The strict form of text::parse_semver, with a failure text naming the version.
std::expected<Version, std::string> parse_version(std::string_view text);

// Precedence: numbers first; a pre-release sorts before its release; identifiers compared
// one by one (numeric ones as numbers, below alphanumeric ones); build metadata ignored.
std::strong_ordering compare_versions(const Version& a, const Version& b);

// "1.2.3-rc.1+abc" back as text.
std::string version_text(const Version& v);

} // namespace veltrane::self_update

/*
 * Adapts the text semver helpers for the updater. parse_version adds a failure text naming the
 * input, compare_versions orders versions without build metadata, and version_text prints a
 * version back in MAJOR.MINOR.PATCH form with optional suffixes.
 */
#include "self_update/version_order.hpp"

#include <fmt/format.h>

namespace veltrane::self_update {

std::expected<Version, std::string> parse_version(std::string_view text) {
    auto v = text::parse_semver(text);
    if (!v)
        return std::unexpected(fmt::format(
            "invalid version \"{}\": expected MAJOR.MINOR.PATCH[-pre-release][+build]", text));
    return *v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    // Copies are compared so the callers' build fields stay intact; e.g. 1.0.0+a and 1.0.0+b
    // compare equal.
    Version x = a, y = b;
    x.build.clear();
    y.build.clear();
    return text::compare_semver(x, y);
}

std::string version_text(const Version& v) {
    std::string out = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
    if (!v.pre_release.empty())
        out += "-" + v.pre_release;
    if (!v.build.empty())
        out += "+" + v.build;
    return out;
}

} // namespace veltrane::self_update

#pragma once
// What the fuzz targets share: the input as text, the first byte as the choice of reader, and the
// stop that turns a broken property into a finding.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace veltrane::fuzz {

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

struct Choice {
    unsigned which;        // '0' picks 0, '1' picks 1, ... (modulo `count`): seeds stay readable
    std::string_view rest; // the input after the choosing byte
};

inline Choice choose(std::string_view input, unsigned count) {
    if (input.empty())
        return {0, input};
    auto first = static_cast<unsigned char>(input.front() - '0');
    return {first % count, input.substr(1)};
}

// The text before the first `separator` and the text after it (empty when there is none).
inline std::pair<std::string_view, std::string_view> split_at(std::string_view text,
                                                              char separator) {
    auto at = text.find(separator);
    if (at == std::string_view::npos)
        return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

// Whether `ab` (a against b) is the mirror image of `ba` (b against a).
inline bool mirrored(std::strong_ordering ab, std::strong_ordering ba) {
    return (ab < 0 && ba > 0) || (ab == 0 && ba == 0) || (ab > 0 && ba < 0);
}

[[noreturn]] inline void fail(const char* property) {
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

inline void require(bool holds, const char* property) {
    if (!holds)
        fail(property);
}

} // namespace veltrane::fuzz

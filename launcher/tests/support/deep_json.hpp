#pragma once
// Documents nested to a chosen depth, for the readers' nesting limit.

#include <cstddef>
#include <string>

namespace veltrane::test {

// `depth` arrays, one inside the other: "[[[]]]" for 3.
inline std::string nested_arrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// `object` (a non-empty JSON object no deeper than `depth`) with one more member, "deep", whose
// arrays bring the whole document to `depth` levels.
inline std::string with_deep_member(std::string object, std::size_t depth) {
    object.insert(object.rfind('}'), ",\"deep\":" + nested_arrays(depth - 1));
    return object;
}

} // namespace veltrane::test

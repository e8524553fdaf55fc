#pragma once
// Unicode helpers: validity, scalar-value counts, White_Space trimming.

#include <cstddef>
#include <string>
#include <string_view>

namespace veltrane::text {

bool is_valid_utf8(std::string_view s);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t scalar_count(std::string_view s);

// Removes leading and trailing characters with the Unicode White_Space property.
std::string trim(std::string_view s);

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);

// The longest start of `s` of at most `max_bytes` bytes that does not end inside a character's
// sequence (`s` itself when it fits).
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes);

} // namespace veltrane::text

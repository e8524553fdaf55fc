#pragma once
#include <string>
#include <string_view>

namespace veltrane::text {

// Percent-encodes every byte except the unreserved characters of URIs (ASCII letters, digits and
// "-" "." "_" "~"), with upper-case hexadecimal digits. A blank becomes "%20", never "+".
std::string percent_encode(std::string_view bytes);

// A relative URL path ("a b/c%20d.pak") made fit for a request: in each "/"-separated segment,
// every byte that a path segment may not hold as it is (a blank, a control character, "%" not
// followed by two hexadecimal digits, "?", "#", non-ASCII, ...) is percent-encoded with upper-case
// digits; the characters a segment may hold, and "%XX" escapes already written, stay as they are.
std::string percent_encode_path(std::string_view path);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hex_digit_value(char c);

} // namespace veltrane::text

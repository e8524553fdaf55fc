#pragma once
#include <string>
#include <string_view>

namespace veltrane::text {

// Percent-encodes every byte except the unreserved characters of URIs (ASCII letters, digits and
// "-" "." "_" "~"), with upper-case hexadecimal digits. A blank becomes "%20", never "+".
std::string percent_encode(std::string_view bytes);

// The value of one hexadecimal digit of either case, or -1 for any other character.
int hex_digit_value(char c);

} // namespace veltrane::text

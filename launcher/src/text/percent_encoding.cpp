/*
 * Percent-encodes bytes for URLs with one table of upper-case hexadecimal digits: percent_encode
 * keeps only unreserved characters, while percent_encode_path also keeps slashes, the other
 * path-segment characters and escapes already written, using hex_digit_value to recognise those
 * escapes.
 */
#include "text/percent_encoding.hpp"

namespace veltrane::text {
namespace {

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// What a path segment holds as it is besides the unreserved characters (RFC 3986 "pchar").
bool is_segment_character(unsigned char c) {
    return is_unreserved(c) || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' ||
           c == ')' || c == '*' || c == '+' || c == ',' || c == ';' || c == '=' || c == ':' ||
           c == '@';
}

constexpr char hex[] = "0123456789ABCDEF";

} // namespace

std::string percent_encode_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        auto c = static_cast<unsigned char>(path[i]);
        // A "%" counts as an existing escape only with two hexadecimal digits after it; otherwise
        // it is itself encoded, so "%zz" becomes "%25zz" while "%2F" stays as it is.
        bool escape_written = c == '%' && i + 2 < path.size() &&
                              hex_digit_value(path[i + 1]) >= 0 &&
                              hex_digit_value(path[i + 2]) >= 0;
        if (c == '/' || is_segment_character(c) || escape_written) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble then low nibble: a blank, 0x20, gives "%20".
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

std::string percent_encode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (is_unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace veltrane::text

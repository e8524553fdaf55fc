/*
 * Unicode helpers built on utf8proc's decoder. Validation, trimming and repair walk the text one
 * decoded character at a time; trimming and repair treat an undecodable byte as a unit of length
 * one, which trimming keeps as non-white-space and repair replaces with U+FFFD. Counting and
 * prefix cutting look only at lead and continuation bits, without decoding.
 */
#include "text/utf8.hpp"

#include <utf8proc.h>

namespace veltrane::text {
namespace {

// The characters of the Unicode White_Space property.
bool is_white_space(utf8proc_int32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

bool is_valid_utf8(std::string_view s) {
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t c;
        auto n = utf8proc_iterate(p, left, &c);
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

std::size_t scalar_count(std::string_view s) {
    std::size_t count = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), which is one per character
    // only in valid text.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

std::string trim(std::string_view s) {
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t size = static_cast<utf8proc_ssize_t>(s.size());
    utf8proc_ssize_t pos = 0, first = -1, last_end = 0;
    while (pos < size) {
        utf8proc_int32_t c;
        auto n = utf8proc_iterate(p + pos, size - pos, &c);
        if (n <= 0) {
            // A byte that starts no valid sequence is stepped over alone and treated as text, so
            // trimming never drops it.
            n = 1;
            c = -1;
        }
        if (c < 0 || !is_white_space(c)) {
            if (first < 0)
                first = pos;
            last_end = pos + n;
        }
        pos += n;
    }
    if (first < 0)
        return {};
    return std::string(
        s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last_end - first)));
}

std::string to_valid_utf8(std::string_view s) {
    std::string out;
    auto p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t size = static_cast<utf8proc_ssize_t>(s.size()), pos = 0;
    while (pos < size) {
        utf8proc_int32_t c;
        auto n = utf8proc_iterate(p + pos, size - pos, &c);
        if (n <= 0) {
            // One U+FFFD per rejected byte: the pair 0xFF 0xFE gives two replacement characters.
            out += "\xEF\xBF\xBD";
            pos += 1;
            continue;
        }
        out.append(s.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(n)));
        pos += n;
    }
    return out;
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes)
        return s;
    // A cut before a continuation byte would split its character: step back to the character's
    // first byte, at most three bytes in well-formed text.
    std::size_t end = max_bytes;
    // For "aé" (61 C3 A9) with max_bytes 2, s[2] is a continuation byte, so end steps back to 1
    // and the result is "a"; s[end] is readable because s is longer than max_bytes.
    for (int back = 0; back < 3 && end > 0; ++back) {
        if ((static_cast<unsigned char>(s[end]) & 0xC0) != 0x80)
            break;
        --end;
    }
    if ((static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        end = max_bytes; // not UTF-8 here: no character to keep whole
    return s.substr(0, end);
}

} // namespace veltrane::text

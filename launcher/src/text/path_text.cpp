/*
 * Converts paths to UTF-8 text and back. On Windows the wide native string is encoded by a local
 * converter that turns unpaired surrogates into U+FFFD, and text comes back through a char8_t
 * string so the library reads it as UTF-8; elsewhere native bytes go through the UTF-8 repair
 * routine one way and are copied unchanged the other way.
 */
#include "text/path_text.hpp"

#include "text/utf8.hpp"

namespace veltrane {

#ifdef _WIN32
namespace {

// UTF-16 to UTF-8 by hand: Windows names may hold unpaired surrogates, which the library's
// conversion throws on; each becomes U+FFFD here.
std::string utf8_of(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    auto put = [&](char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = static_cast<char16_t>(wide[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one forms one scalar, e.g. D83D DE00 gives
            // 0x1F600, and the index moves past the low unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate left alone, a high one without a low after it or a low one on its own,
            // becomes U+FFFD.
            c = 0xFFFD;
        }
        put(c);
    }
    return out;
}

} // namespace
#endif

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf8_of(path.native());
#else
    return text::to_valid_utf8(path.native());
#endif
}

std::filesystem::path path_from_text(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

bool holds_control_character(std::string_view text) {
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and 0x7F match; bytes of 0x80 and up pass, so multibyte UTF-8
        // characters are never flagged.
        if (b < 0x20 || b == 0x7f)
            return true;
    }
    return false;
}

} // namespace veltrane

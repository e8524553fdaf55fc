/*
 * Scans one JSON document in place, one value at a time, with the caller asking for each value by
 * its kind. begin_object and next_key walk an object, begin_array and next_item walk an array, and
 * string, unsigned_number, boolean, null or skip_value each take one value. depth_ and the
 * objects_ bit set record which containers are open and of what kind. first_ records whether the
 * innermost container has had a member yet, which tells more whether a comma must come before the
 * next one. Any fault sets failed_ and moves p_ to the end, so every later call fails too and
 * finish reports false.
 */
#include "json/pull.hpp"

#include "text/percent_encoding.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

namespace veltrane::json {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool plain_byte(unsigned char c) {
    return c != '"' && c != '\\' && c >= 0x20 && c < 0x80;
}

// The end of the run of plain bytes at p (none of '"', '\\', a control byte or a byte above
// 0x7F). Eight bytes at a time: hashes and paths are long runs. Of each flag word only the
// lowest flag is sure (a borrow can raise false ones above it), and that is the one taken.
const char* plain_run_end(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        auto zero_bytes = [](std::uint64_t v) { return (v - ones) & ~v; };
        while (end - p >= 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, 8);
            // ones * c repeats byte c in all eight lanes, so w ^ (ones * '"') has a zero byte
            // wherever w holds a quotation mark, and (v - ones) & ~v raises the high bit of such a
            // byte. (w - ones * 0x20) & ~w flags bytes below 0x20, and w itself flags bytes at
            // 0x80 or above.
            std::uint64_t stop = zero_bytes(w ^ (ones * '"')) | zero_bytes(w ^ (ones * '\\')) |
                                 ((w - ones * 0x20) & ~w) | w;
            stop &= highs;
            if (stop != 0)
                return p + std::countr_zero(stop) / 8;
            p += 8;
        }
    }
    // The tail of fewer than eight bytes, and every byte on a big-endian machine, is checked one
    // at a time.
    while (p < end && plain_byte(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// Encodes a code point of at most 0x10FFFF in one to four bytes; e.g. 0xE9 gives 0xC3 (0xC0 | 0xE9
// >> 6) then 0xA9 (0x80 | 0x29).
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at p (lead byte 0x80 or above), or 0.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
    auto in = [](unsigned char c, unsigned char lo, unsigned char hi) {
        return c >= lo && c <= hi;
    };
    std::size_t left = static_cast<std::size_t>(end - p);
    // The bounds on the second byte refuse overlong forms (leads 0xC0 and 0xC1, or 0xE0 and 0xF0
    // with a low second byte), surrogates (0xED with a second byte above 0x9F) and code points
    // above 0x10FFFF (0xF4 with one above 0x8F, and leads from 0xF5).
    unsigned char c = p[0];
    if (in(c, 0xC2, 0xDF))
        return left >= 2 && in(p[1], 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3)
            return 0;
        unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4)
            return 0;
        unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return in(p[1], lo, hi) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

} // namespace

Pull::Pull(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    // A byte-order mark, like any other byte before the value, is not JSON white space.
}

// Returns false so callers can write `return fail();`. Moving p_ to end_ makes peek answer bad and
// more fail from then on.
bool Pull::fail() {
    failed_ = true;
    p_ = end_;
    return false;
}

void Pull::skip_space() {
    while (p_ < end_ && is_space(*p_))
        ++p_;
}

// Classifies by the first byte only: a 't' counts as a boolean even when the word is not true, and
// literal then refuses it.
Pull::Next Pull::peek() {
    skip_space();
    if (failed_ || p_ == end_)
        return Next::bad;
    switch (*p_) {
    case '{':
        return Next::object;
    case '[':
        return Next::array;
    case '"':
        return Next::string;
    case 't':
    case 'f':
        return Next::boolean;
    case 'n':
        return Next::null;
    default:
        return *p_ == '-' || is_digit(*p_) ? Next::number : Next::bad;
    }
}

bool Pull::begin_object() {
    // depth_ is raised before the check, so a 65th level fails. objects_ has one bit per level,
    // bits 0 to 63, and the max_depth of 64 keeps every shift within that range.
    if (peek() != Next::object || ++depth_ > max_depth)
        return fail();
    objects_ |= std::uint64_t{1} << (depth_ - 1);
    ++p_;
    first_ = true;
    return true;
}

bool Pull::begin_array() {
    if (peek() != Next::array || ++depth_ > max_depth)
        return fail();
    objects_ &= ~(std::uint64_t{1} << (depth_ - 1));
    ++p_;
    first_ = true;
    return true;
}

// Takes the closing bracket and returns false, which more passes on as the end of the container.
// first_ becomes false because the closed container was itself a member or item of the one around
// it.
bool Pull::close() {
    ++p_;
    --depth_;
    first_ = false;
    return false;
}

bool Pull::in_object() const {
    return depth_ > 0 && ((objects_ >> (depth_ - 1)) & 1) != 0;
}

// After a member or an item: a comma and another one, or the closing bracket.
bool Pull::more(char bracket) {
    skip_space();
    if (failed_ || p_ == end_)
        return fail();
    if (*p_ == bracket)
        return close();
    // Right after the opening bracket no comma is taken: in "[,1]" this returns true, and the ','
    // is then refused when a value is read.
    if (first_)
        return true;
    if (*p_ != ',')
        return fail();
    ++p_;
    skip_space();
    // For example, "[1,]" and "{"a":1,}" fail here.
    if (p_ == end_ || *p_ == bracket) // a trailing comma
        return fail();
    return true;
}

bool Pull::next_key(std::string_view& key) {
    if (!more('}'))
        return false;
    skip_space();
    if (p_ == end_ || *p_ != '"')
        return fail();
    // A key without escapes is read in place; one with escapes is decoded into key_.
    const char* start = p_ + 1;
    const char* q = plain_run_end(start, end_);
    // plain_run_end also stops at bytes of 0x80 and above, so a key with non-ASCII text goes
    // through key_ even when it has no escapes.
    if (q < end_ && *q == '"') {
        key = std::string_view(start, static_cast<std::size_t>(q - start));
        p_ = q + 1;
    } else {
        key_.clear();
        if (!take_string(&key_))
            return false;
        // key views key_, which the next key with escapes overwrites, so it is valid only until
        // the next call.
        key = key_;
    }
    skip_space();
    if (p_ == end_ || *p_ != ':')
        return fail();
    ++p_;
    first_ = false;
    return true;
}

bool Pull::next_item() {
    if (!more(']'))
        return false;
    first_ = false;
    return true;
}

// With out null, as skip_value calls it, the string is only checked and nothing is stored.
bool Pull::take_string(std::string* out) {
    // p_ is at the opening quotation mark.
    ++p_;
    for (;;) {
        const char* run = p_;
        p_ = plain_run_end(p_, end_);
        if (out)
            out->append(run, static_cast<std::size_t>(p_ - run));
        if (p_ == end_)
            return fail();
        auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            first_ = false;
            return true;
        }
        // A raw control byte inside a string is refused; it must be escaped.
        if (c < 0x20)
            return fail();
        if (c >= 0x80) {
            // Non-ASCII bytes are copied as they stand, but only when they form one well-formed
            // UTF-8 sequence.
            auto n = utf8_sequence(reinterpret_cast<const unsigned char*>(p_),
                                   reinterpret_cast<const unsigned char*>(end_));
            if (n == 0)
                return fail();
            if (out)
                out->append(p_, n);
            p_ += n;
            continue;
        }
        // An escape.
        if (end_ - p_ < 2)
            return fail();
        char e = p_[1];
        p_ += 2;
        char plain = 0;
        switch (e) {
        case '"':
        case '\\':
        case '/':
            plain = e;
            break;
        case 'b':
            plain = '\b';
            break;
        case 'f':
            plain = '\f';
            break;
        case 'n':
            plain = '\n';
            break;
        case 'r':
            plain = '\r';
            break;
        case 't':
            plain = '\t';
            break;
        case 'u':
            break;
        default:
            return fail();
        }
        if (e != 'u') {
            if (out)
                *out += plain;
            continue;
        }
        auto hex4 = [this](std::uint32_t& v) {
            if (end_ - p_ < 4)
                return false;
            v = 0;
            for (int i = 0; i < 4; ++i) {
                int h = text::hex_digit_value(p_[i]);
                if (h < 0)
                    return false;
                v = v * 16 + static_cast<std::uint32_t>(h);
            }
            p_ += 4;
            return true;
        };
        std::uint32_t cp = 0;
        if (!hex4(cp))
            return fail();
        if (cp >= 0xDC00 && cp <= 0xDFFF) // a low surrogate on its own
            return fail();
        // A high surrogate must be followed at once by an escaped low one. With lone low
        // surrogates refused above, cp never lies in the surrogate range when it reaches
        // append_utf8.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                return fail();
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return fail();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out)
            append_utf8(*out, cp);
    }
}

namespace {

// The sign of a number token's decimal magnitude (its power of ten), enough to tell an overflow
// from an underflow once the conversion has said the value is out of range.
bool magnitude_is_large(const char* p, const char* end) {
    if (p < end && *p == '-')
        ++p;
    long long power = 0;
    bool seen = false;
    // power ends as the position of the leading nonzero digit: "123" gives 2, and "0.001" gives
    // -3, one step for each fraction digit up to and including the first nonzero one.
    for (; p < end && is_digit(*p); ++p) {
        if (seen)
            ++power;
        else if (*p != '0')
            seen = true;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p) {
            if (!seen) {
                --power;
                seen = *p != '0';
            }
        }
    }
    long long exponent = 0;
    bool negative_exponent = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            negative_exponent = *p++ == '-';
        for (; p < end && is_digit(*p); ++p)
            exponent = std::min<long long>(exponent * 10 + (*p - '0'), 1'000'000'000);
    }
    return power + (negative_exponent ? -exponent : exponent) > 0;
}

} // namespace

bool Pull::take_number(bool* plain_unsigned, std::uint64_t* value) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
        negative = true;
        ++p_;
    }
    if (p_ == end_ || !is_digit(*p_))
        return fail();
    bool overflow = false;
    std::uint64_t n = 0;
    // A leading zero is taken alone, so in "01" the '1' is left over and refused by the next more
    // or finish.
    if (*p_ == '0') {
        ++p_;
    } else {
        while (p_ < end_ && is_digit(*p_)) {
            auto d = static_cast<std::uint64_t>(*p_ - '0');
            // n * 10 + d exceeds UINT64_MAX exactly when n > (UINT64_MAX - d) / 10;
            // "18446744073709551616" sets overflow at its last digit. After that, n no longer
            // matters, because plain_unsigned is false.
            if (n > (UINT64_MAX - d) / 10)
                overflow = true;
            n = n * 10 + d;
            ++p_;
        }
    }
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
        whole = false;
        ++p_;
        if (p_ == end_ || !is_digit(*p_))
            return fail();
        while (p_ < end_ && is_digit(*p_))
            ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        whole = false;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
            ++p_;
        if (p_ == end_ || !is_digit(*p_))
            return fail();
        while (p_ < end_ && is_digit(*p_))
            ++p_;
    }
    // A number that is no 64-bit integer is read as a double, as the tree reader does: one too
    // large for a double is refused there, so it is here too (one too small is taken as 0).
    if (!whole || overflow || (negative && n > std::uint64_t{1} << 63)) {
        double d = 0;
        // from_chars reports out of range for both overflow and underflow, and magnitude_is_large
        // tells the two apart.
        if (std::from_chars(start, p_, d).ec == std::errc::result_out_of_range &&
            magnitude_is_large(start, p_))
            return fail();
    }
    if (plain_unsigned)
        *plain_unsigned = !negative && whole && !overflow;
    if (value)
        *value = n;
    first_ = false;
    return true;
}

bool Pull::literal(std::string_view word) {
    // Compares only the word's own bytes: "nullx" passes here, and the 'x' is refused by whatever
    // reads next.
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0)
        return fail();
    p_ += word.size();
    first_ = false;
    return true;
}

bool Pull::string(std::string& out) {
    if (peek() != Next::string)
        return fail();
    return take_string(&out);
}

bool Pull::unsigned_number(std::uint64_t& out) {
    if (peek() != Next::number)
        return fail();
    bool plain = false;
    if (!take_number(&plain, &out))
        return false;
    // plain || fail() turns a valid number that is not a plain unsigned integer into a fault.
    return plain || fail();
}

bool Pull::boolean(bool& out) {
    if (peek() != Next::boolean)
        return fail();
    out = *p_ == 't';
    return literal(out ? "true" : "false");
}

bool Pull::null() {
    if (peek() != Next::null)
        return fail();
    return literal("null");
}

bool Pull::skip_value() {
    // Without recursion: the containers are followed on the scanner's own depth.
    const std::size_t base = depth_;
    std::string_view key;
    for (;;) {
        bool ok = false;
        switch (peek()) {
        case Next::object:
            ok = begin_object();
            break;
        case Next::array:
            ok = begin_array();
            break;
        case Next::string:
            ok = take_string(nullptr);
            break;
        case Next::number:
            ok = take_number(nullptr, nullptr);
            break;
        case Next::boolean:
            ok = literal(*p_ == 't' ? "true" : "false");
            break;
        case Next::null:
            ok = literal("null");
            break;
        case Next::bad:
            return fail();
        }
        if (!ok)
            return false;
        // On to the next value, closing every container that ends first.
        for (;;) {
            if (depth_ == base)
                return true;
            // The key is discarded. A false from next_key or next_item is either a fault, caught
            // by failed_, or a closed container, after which the depth is checked again. For
            // example, skipping {"a":[1]} opens two levels and closes both before depth_ is back
            // at base.
            bool another = in_object() ? next_key(key) : next_item();
            if (failed_)
                return false;
            if (another)
                break;
        }
    }
}

bool Pull::finish() {
    skip_space();
    // depth_ must be back at zero, so an unclosed container fails even when the text has ended.
    return !failed_ && depth_ == 0 && p_ == end_;
}

} // namespace veltrane::json

#include "json/value.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <mutex>
#include <optional>
#include <simdjson.h>
#include <system_error>
#include <type_traits>

namespace veltrane::json {

struct Parser::State {
    std::mutex mutex;
    simdjson::dom::parser parser;
};

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Where the string that starts at `at` ends (past its closing quotation mark), or the text's end.
std::size_t after_string(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size();) {
        auto stop = text.find_first_of("\"\\", i);
        if (stop == std::string_view::npos)
            break;
        if (text[stop] == '"')
            return stop + 1;
        i = stop + 2;
    }
    return text.size();
}

// Whether brackets and braces outside strings open deeper than `max_depth` somewhere: for a
// refused document, whose nesting is then the fault to name (an unclosed run of brackets is
// first of all too deep).
bool opens_too_deep(std::string_view text) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            i = after_string(text, i) - 1;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

// Whether a whole-number token (an optional minus and digits) is one that the parser underneath
// reads otherwise than the record reader must see it: -0, which it takes for the integer zero
// (here it is a floating-point number, so that no unsigned field takes a negative sign), and a
// number beyond 64 bits, which it refuses (here a floating-point number, as JavaScript writes
// large ones).
bool read_as_floating(std::string_view token) {
    bool negative = token.starts_with('-');
    auto digits = token.substr(negative ? 1 : 0);
    if (negative && digits == "0")
        return true;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec == std::errc::result_out_of_range)
        return true;
    return negative && ec == std::errc{} && n > std::uint64_t{1} << 63;
}

// The text with ".0" after every whole-number token that `read_as_floating` names; none when
// there is no such token. Strings are passed over whole, so nothing inside one changes.
std::optional<std::string> respelled_numbers(std::string_view text) {
    std::string out;
    std::size_t copied = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '"') {
            i = after_string(text, i);
            continue;
        }
        if (c != '-' && !is_digit(c)) {
            ++i;
            continue;
        }
        std::size_t start = i;
        if (c == '-')
            ++i;
        std::size_t digits = i;
        while (i < n && is_digit(text[i]))
            ++i;
        bool whole = i == n || (text[i] != '.' && text[i] != 'e' && text[i] != 'E');
        if (whole && i > digits && read_as_floating(text.substr(start, i - start))) {
            out.append(text.substr(copied, i - copied));
            out += ".0";
            copied = i;
        }
        while (i < n && (is_digit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E' ||
                         text[i] == '+' || text[i] == '-'))
            ++i;
    }
    if (copied == 0)
        return std::nullopt;
    out.append(text.substr(copied));
    return out;
}

// A cheap look for a -0 token before parsing: most documents hold no "-0" at all.
bool may_hold_negative_zero(std::string_view text) {
    for (auto at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
        char next = at + 2 < text.size() ? text[at + 2] : ' ';
        if (!is_digit(next) && next != '.' && next != 'e' && next != 'E')
            return true;
    }
    return false;
}

// How deeply the containers of the parsed document nest. The parser underneath counts a value
// inside the innermost container as a level of its own, so it is given one level more than
// `max_depth` and the containers' nesting is measured here, on its tape of the document (one entry
// a value or bracket, two for a number).
std::size_t container_depth(const simdjson::dom::document& doc) {
    const std::uint64_t* tape = doc.tape.get();
    const std::size_t end = tape[0] & simdjson::internal::JSON_VALUE_MASK; // the closing root
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t i = 1; i < end; ++i) {
        switch (static_cast<char>(tape[i] >> 56)) {
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            break;
        case ']':
        case '}':
            --depth;
            break;
        case 'l':
        case 'u':
        case 'd':
            ++i;
            break;
        default:
            break;
        }
    }
    return deepest;
}

std::string refusal(simdjson::error_code code) {
    using enum simdjson::error_code;
    switch (code) {
    case EMPTY:
        return "no JSON value in the document";
    case DEPTH_ERROR:
        return nesting_error();
    case UTF8_ERROR:
        return "invalid UTF-8";
    case UNCLOSED_STRING:
        return "a string without its closing quotation mark";
    case UNESCAPED_CHARS:
        return "a control character not escaped in a string";
    case STRING_ERROR:
        return "an invalid escape in a string (an unknown one, or a surrogate without its pair)";
    case NUMBER_ERROR:
        return "an invalid number, or one too large for a double";
    case T_ATOM_ERROR:
    case F_ATOM_ERROR:
    case N_ATOM_ERROR:
        return "an invalid literal (true, false and null are the literals)";
    case TAPE_ERROR:
        return "malformed JSON: a bracket, brace, comma or colon missing or out of place, or "
               "something after the document";
    case CAPACITY:
        return "document too large";
    case MEMALLOC:
        return "not enough memory for the document";
    default:
        return fmt::format("invalid JSON document ({})", simdjson::error_message(code));
    }
}

// An Element and a cursor hold the bytes of the library's own element and iterators: small, plain
// records of a document pointer and a place in it.
simdjson::dom::element library_element(const std::array<std::byte, 16>& raw) {
    static_assert(sizeof(simdjson::dom::element) == 16 &&
                  std::is_trivially_copyable_v<simdjson::dom::element>);
    simdjson::dom::element e;
    std::memcpy(static_cast<void*>(&e), raw.data(), sizeof e);
    return e;
}

void store(std::array<std::byte, 16>& raw, simdjson::dom::element e) {
    std::memcpy(raw.data(), static_cast<const void*>(&e), sizeof e);
}

template <class Iterator> struct Cursor {
    Iterator at;
    Iterator end;
};

template <class Iterator> Cursor<Iterator> library_cursor(const std::array<std::byte, 32>& raw) {
    static_assert(sizeof(Cursor<Iterator>) == 32 && std::is_trivially_copyable_v<Cursor<Iterator>>);
    Cursor<Iterator> c;
    std::memcpy(static_cast<void*>(&c), raw.data(), sizeof c);
    return c;
}

template <class Iterator> void store(std::array<std::byte, 32>& raw, Cursor<Iterator> c) {
    std::memcpy(raw.data(), static_cast<const void*>(&c), sizeof c);
}

} // namespace

Kind Element::kind() const {
    using simdjson::dom::element_type;
    auto e = library_element(raw_);
    switch (e.type()) {
    case element_type::ARRAY:
        return Kind::array;
    case element_type::OBJECT:
        return Kind::object;
    case element_type::INT64:
        return e.get_int64().value_unsafe() < 0 ? Kind::negative_integer : Kind::unsigned_integer;
    case element_type::UINT64:
        return Kind::unsigned_integer;
    case element_type::DOUBLE:
        return Kind::floating;
    case element_type::STRING:
        return Kind::string;
    case element_type::BOOL:
        return Kind::boolean;
    case element_type::NULL_VALUE:
        break;
    }
    return Kind::null;
}

bool Element::boolean() const {
    return library_element(raw_).get_bool().value_unsafe();
}

std::uint64_t Element::unsigned_integer() const {
    auto e = library_element(raw_);
    if (e.is_int64())
        return static_cast<std::uint64_t>(e.get_int64().value_unsafe());
    return e.get_uint64().value_unsafe();
}

std::int64_t Element::negative_integer() const {
    return library_element(raw_).get_int64().value_unsafe();
}

double Element::floating() const {
    auto e = library_element(raw_);
    if (e.is_int64())
        return static_cast<double>(e.get_int64().value_unsafe());
    if (e.is_uint64())
        return static_cast<double>(e.get_uint64().value_unsafe());
    return e.get_double().value_unsafe();
}

std::string_view Element::text() const {
    return library_element(raw_).get_string().value_unsafe();
}

std::size_t Element::size() const {
    auto e = library_element(raw_);
    if (e.is_array())
        return e.get_array().value_unsafe().size();
    return e.get_object().value_unsafe().size();
}

Items::Items(const Element& array) {
    auto a = library_element(array.raw_).get_array().value_unsafe();
    store(raw_, Cursor<simdjson::dom::array::iterator>{a.begin(), a.end()});
}

bool Items::next(Element& item) {
    auto c = library_cursor<simdjson::dom::array::iterator>(raw_);
    if (!(c.at != c.end))
        return false;
    store(item.raw_, *c.at);
    ++c.at;
    store(raw_, c);
    return true;
}

Members::Members(const Element& object) {
    auto o = library_element(object.raw_).get_object().value_unsafe();
    store(raw_, Cursor<simdjson::dom::object::iterator>{o.begin(), o.end()});
}

bool Members::next(std::string_view& key, Element& value) {
    auto c = library_cursor<simdjson::dom::object::iterator>(raw_);
    if (!(c.at != c.end))
        return false;
    key = c.at.key();
    store(value.raw_, c.at.value());
    ++c.at;
    store(raw_, c);
    return true;
}

Value to_value(const Element& e) {
    Value v;
    v.kind = e.kind();
    switch (v.kind) {
    case Kind::array: {
        v.items.reserve(e.size());
        Items items(e);
        for (Element item; items.next(item);)
            v.items.push_back(to_value(item));
        break;
    }
    case Kind::object: {
        v.members.reserve(e.size());
        Members members(e);
        std::string_view key;
        for (Element member; members.next(key, member);)
            v.members.emplace_back(std::string(key), to_value(member));
        break;
    }
    case Kind::negative_integer:
        v.negative_integer = e.negative_integer();
        v.floating = e.floating();
        break;
    case Kind::unsigned_integer:
        v.unsigned_integer = e.unsigned_integer();
        v.floating = e.floating();
        break;
    case Kind::floating:
        v.floating = e.floating();
        break;
    case Kind::string:
        v.text = e.text();
        break;
    case Kind::boolean:
        v.boolean = e.boolean();
        break;
    case Kind::null:
        break;
    }
    return v;
}

std::string nesting_error() {
    return fmt::format("document nested deeper than {} levels", max_depth);
}

Parser::Parser() : state_(std::make_unique<State>()) {}

Parser::~Parser() = default;

std::expected<void, std::string> Parser::visit(std::string_view text,
                                               const std::function<void(const Element&)>& read) {
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::unexpected("byte-order mark before the document");
    std::lock_guard lock(state_->mutex);
    auto& parser = state_->parser;
    // The depth is set with the first allocation; later documents grow it and keep the depth.
    if (parser.max_depth() != max_depth + 1) {
        if (auto error = parser.allocate(std::max<std::size_t>(text.size(), 4096), max_depth + 1))
            return std::unexpected(refusal(error));
    }
    std::optional<std::string> respelled;
    if (may_hold_negative_zero(text))
        respelled = respelled_numbers(text);
    auto parse = [&parser](std::string_view t) { return parser.parse(t.data(), t.size()); };
    auto result = parse(respelled ? *respelled : text);
    if (result.error() == simdjson::NUMBER_ERROR && !respelled) {
        respelled = respelled_numbers(text);
        if (respelled)
            result = parse(*respelled);
    }
    if (result.error())
        return std::unexpected(opens_too_deep(text) ? nesting_error() : refusal(result.error()));
    if (container_depth(parser.doc) > max_depth)
        return std::unexpected(nesting_error());
    Element root;
    store(root.raw_, result.value_unsafe());
    read(root);
    return {};
}

std::expected<Value, std::string> Parser::parse(std::string_view text) {
    Value value;
    auto read = visit(text, [&value](const Element& root) { value = to_value(root); });
    if (!read)
        return std::unexpected(read.error());
    return value;
}

std::expected<Value, std::string> parse(std::string_view text) {
    return Parser().parse(text);
}

const Value* find_last(const Value& object, std::string_view key) {
    const Value* found = nullptr;
    if (object.kind == Kind::object)
        for (const auto& [k, v] : object.members)
            if (k == key)
                found = &v;
    return found;
}

std::string_view describe(Kind kind) {
    switch (kind) {
    case Kind::null:
        return "null";
    case Kind::boolean:
        return "a boolean";
    case Kind::negative_integer:
        return "a signed integer";
    case Kind::unsigned_integer:
        return "an unsigned integer";
    case Kind::floating:
        return "a floating-point number";
    case Kind::string:
        return "a string";
    case Kind::array:
        return "a sequence";
    case Kind::object:
        return "a map";
    }
    return "a value";
}

Value make_string(std::string text) {
    Value v;
    v.kind = Kind::string;
    v.text = std::move(text);
    return v;
}

Value make_bool(bool b) {
    Value v;
    v.kind = Kind::boolean;
    v.boolean = b;
    return v;
}

Value make_unsigned(std::uint64_t n) {
    Value v;
    v.kind = Kind::unsigned_integer;
    v.unsigned_integer = n;
    v.floating = static_cast<double>(n);
    return v;
}

Value make_object(std::vector<Member> members) {
    Value v;
    v.kind = Kind::object;
    v.members = std::move(members);
    return v;
}

} // namespace veltrane::json

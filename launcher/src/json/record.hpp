#pragma once
// The strict record reader. Each record is described once as a table of fields; read_record applies
// every rule: object or list form, exact keys, unknown keys skipped, a repeated field key fails,
// missing required fields fail (the first in field order is named), strict types, no conversion.
// The rules are written once over a node: a Value (a command's arguments, a member kept whole) or
// an Element read in place from a parser's document (a whole document, however large).

#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <fmt/format.h>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace veltrane::json {

enum class Presence {
    required,         // must be present; null is a wrong type unless the member type allows it
    optional,         // may be left out; null is a wrong type unless the member type allows it
    optional_or_null, // may be left out; null also counts as left out
};

template <class T> struct Field {
    std::string_view key;
    Presence presence;
    std::function<std::expected<void, std::string>(const Value&, T&)> read;
    // The same read on a document's element; a field without it reads the element's Value.
    std::function<std::expected<void, std::string>(const Element&, T&)> read_element;
};

template <class T> struct Record {
    std::string_view name; // used in messages, e.g. "struct LauncherSettings"
    std::vector<Field<T>> fields;
};

// A record type T makes itself readable as a nested member by providing, findable by ADL:
//   const Record<T>& record_of(std::type_identity<T>);
template <class T>
concept HasRecord = requires {
    record_of(std::type_identity<T>{});
};

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> struct is_vector : std::false_type {};
template <class T> struct is_vector<std::vector<T>> : std::true_type {};

// What the rules ask of a node, for both kinds of node.
inline Kind kind_of(const Value& v) {
    return v.kind;
}
inline Kind kind_of(const Element& e) {
    return e.kind();
}
inline bool boolean_of(const Value& v) {
    return v.boolean;
}
inline bool boolean_of(const Element& e) {
    return e.boolean();
}
inline std::uint64_t unsigned_of(const Value& v) {
    return v.unsigned_integer;
}
inline std::uint64_t unsigned_of(const Element& e) {
    return e.unsigned_integer();
}
inline std::int64_t negative_of(const Value& v) {
    return v.negative_integer;
}
inline std::int64_t negative_of(const Element& e) {
    return e.negative_integer();
}
inline double floating_of(const Value& v) {
    return v.floating;
}
inline double floating_of(const Element& e) {
    return e.floating();
}
inline std::string text_of(const Value& v) {
    return v.text;
}
inline std::string text_of(const Element& e) {
    return std::string(e.text());
}
inline Value value_of(const Value& v) {
    return v;
}
inline Value value_of(const Element& e) {
    return to_value(e);
}
inline std::size_t item_count(const Value& v) {
    return v.items.size();
}
inline std::size_t item_count(const Element& e) {
    return e.size();
}
// `each(index, item)` for every item in order, until it returns false.
template <class F> void for_each_item(const Value& v, F each) {
    for (std::size_t i = 0; i < v.items.size(); ++i)
        if (!each(i, v.items[i]))
            return;
}
template <class F> void for_each_item(const Element& e, F each) {
    Items items(e);
    std::size_t i = 0;
    for (Element item; items.next(item); ++i)
        if (!each(i, item))
            return;
}
// `each(key, value)` for every member in document order, until it returns false.
template <class F> void for_each_member(const Value& v, F each) {
    for (const auto& [key, member] : v.members)
        if (!each(std::string_view(key), member))
            return;
}
template <class F> void for_each_member(const Element& e, F each) {
    Members members(e);
    std::string_view key;
    for (Element member; members.next(key, member);)
        if (!each(key, member))
            return;
}

std::string type_error(Kind found, std::string_view expected);
std::string type_error(const Value& found, std::string_view expected);

template <class M, class N> std::expected<M, std::string> read_as(const N& v);
template <class T, class N>
std::expected<T, std::string> read_record(const N& v, const Record<T>& record, T initial = T{});

template <class M, class N> std::expected<M, std::string> read_as(const N& v) {
    const Kind kind = kind_of(v);
    if constexpr (std::is_same_v<M, Value>) {
        return value_of(v);
    } else if constexpr (std::is_same_v<M, bool>) {
        if (kind != Kind::boolean)
            return std::unexpected(type_error(kind, "a boolean"));
        return boolean_of(v);
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (kind != Kind::string)
            return std::unexpected(type_error(kind, "a string"));
        return text_of(v);
    } else if constexpr (std::is_same_v<M, std::uint64_t> || std::is_same_v<M, std::uint32_t>) {
        if (kind != Kind::unsigned_integer || unsigned_of(v) > std::numeric_limits<M>::max())
            return std::unexpected(type_error(kind, std::is_same_v<M, std::uint64_t>
                                                        ? "an unsigned 64-bit integer"
                                                        : "an unsigned 32-bit integer"));
        return static_cast<M>(unsigned_of(v));
    } else if constexpr (std::is_same_v<M, std::int64_t>) {
        if (kind == Kind::negative_integer)
            return negative_of(v);
        if (kind == Kind::unsigned_integer &&
            unsigned_of(v) <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(unsigned_of(v));
        return std::unexpected(type_error(kind, "a signed 64-bit integer"));
    } else if constexpr (std::is_same_v<M, double>) {
        if (kind != Kind::floating && kind != Kind::unsigned_integer &&
            kind != Kind::negative_integer)
            return std::unexpected(type_error(kind, "a number"));
        return floating_of(v);
    } else if constexpr (is_optional<M>::value) {
        if (kind == Kind::null)
            return M{};
        auto inner = read_as<typename M::value_type>(v);
        if (!inner)
            return std::unexpected(inner.error());
        return M{std::move(*inner)};
    } else if constexpr (is_vector<M>::value) {
        if (kind != Kind::array)
            return std::unexpected(type_error(kind, "a sequence"));
        M out;
        out.reserve(item_count(v));
        std::string error;
        for_each_item(v, [&](std::size_t i, const auto& node) {
            auto item = read_as<typename M::value_type>(node);
            if (!item) {
                error = fmt::format("at index {}: {}", i, item.error());
                return false;
            }
            out.push_back(std::move(*item));
            return true;
        });
        if (!error.empty())
            return std::unexpected(std::move(error));
        return out;
    } else {
        static_assert(HasRecord<M>, "no reader for this member type");
        return read_record(v, record_of(std::type_identity<M>{}));
    }
}

// A field stored in a member of T, read with read_as of the member's type.
template <class T, class M>
Field<T> field(std::string_view key, M T::*member, Presence presence = Presence::required) {
    auto read = [member, key](const auto& v, T& out) -> std::expected<void, std::string> {
        auto r = read_as<M>(v);
        if (!r)
            return std::unexpected(fmt::format("field `{}`: {}", key, r.error()));
        out.*member = std::move(*r);
        return {};
    };
    return Field<T>{key, presence, read, read};
}

// Refuses a node that is neither an object nor a list of a length the record takes.
std::expected<void, std::string> check_record_shape(Kind kind, std::size_t items,
                                                    std::string_view name, std::size_t field_count,
                                                    std::size_t required_prefix);
std::expected<void, std::string> check_record_shape(const Value& v, std::string_view name,
                                                    std::size_t field_count,
                                                    std::size_t required_prefix);

// Which fields a record's object has given; without an allocation for the usual few fields (a
// manifest reads a hundred thousand records).
class SeenFields {
  public:
    explicit SeenFields(std::size_t count) : more_(count > 64 ? count : 0) {}
    bool test(std::size_t i) const { return more_.empty() ? (bits_ >> i & 1) != 0 : more_[i]; }
    void set(std::size_t i) {
        if (more_.empty())
            bits_ |= std::uint64_t{1} << i;
        else
            more_[i] = true;
    }

  private:
    std::uint64_t bits_ = 0;
    std::vector<bool> more_;
};

template <class T>
std::expected<void, std::string> read_field(const Field<T>& f, const Value& v, T& out) {
    return f.read(v, out);
}
template <class T>
std::expected<void, std::string> read_field(const Field<T>& f, const Element& e, T& out) {
    return f.read_element ? f.read_element(e, out) : f.read(to_value(e), out);
}

template <class T, class N>
std::expected<T, std::string> read_record(const N& v, const Record<T>& record, T out) {
    const auto& fields = record.fields;
    std::size_t required_prefix = 0; // the list form must reach the last required field
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].presence == Presence::required)
            required_prefix = i + 1;
    const Kind kind = kind_of(v);
    if (auto shape = check_record_shape(kind, kind == Kind::array ? item_count(v) : 0, record.name,
                                        fields.size(), required_prefix);
        !shape)
        return std::unexpected(shape.error());

    std::string error;
    if (kind == Kind::array) {
        for_each_item(v, [&](std::size_t i, const auto& item) {
            if (kind_of(item) == Kind::null && fields[i].presence == Presence::optional_or_null)
                return true;
            if (auto r = read_field(fields[i], item, out); !r) {
                error = r.error();
                return false;
            }
            return true;
        });
        if (!error.empty())
            return std::unexpected(std::move(error));
        return out;
    }

    SeenFields seen(fields.size());
    for_each_member(v, [&](std::string_view key, const auto& value) {
        std::size_t i = 0;
        while (i < fields.size() && fields[i].key != key)
            ++i;
        if (i == fields.size())
            return true; // unknown key: skipped with its whole value
        if (seen.test(i)) {
            error = fmt::format("duplicate field `{}`", key);
            return false;
        }
        seen.set(i);
        if (kind_of(value) == Kind::null && fields[i].presence == Presence::optional_or_null)
            return true;
        if (auto r = read_field(fields[i], value, out); !r) {
            error = r.error();
            return false;
        }
        return true;
    });
    if (!error.empty())
        return std::unexpected(std::move(error));
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen.test(i) && fields[i].presence == Presence::required)
            return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
    return out;
}

// Parses a whole document and reads it as the record, in place.
template <class T>
std::expected<T, std::string> read_record_text(Parser& parser, std::string_view text,
                                               const Record<T>& record, T initial = T{}) {
    std::expected<T, std::string> out = std::unexpected(std::string());
    auto parsed = parser.visit(
        text, [&](const Element& root) { out = read_record(root, record, std::move(initial)); });
    if (!parsed)
        return std::unexpected(parsed.error());
    return out;
}

// The same with a reader of its own, for a document read now and then.
template <class T>
std::expected<T, std::string> read_record_text(std::string_view text, const Record<T>& record,
                                               T initial = T{}) {
    Parser parser;
    return read_record_text(parser, text, record, std::move(initial));
}

} // namespace veltrane::json

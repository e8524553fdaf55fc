#pragma once
// The strict record reader. Each record is described once as a table of fields; read_record applies
// every rule: object or list form, exact keys, unknown keys skipped, a repeated field key fails,
// missing required fields fail (the first in field order is named), strict types, no conversion.

#include "json/pull.hpp"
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
    // The same read straight from the scanner; false hands the document back to `read`. A field
    // without it always goes the tree's way.
    std::function<bool(Pull&, T&)> pull;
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

std::string type_error(const Value& found, std::string_view expected);

template <class M> std::expected<M, std::string> read_as(const Value& v);
template <class T>
std::expected<T, std::string> read_record(const Value& v, const Record<T>& record, T initial = T{});

template <class M> std::expected<M, std::string> read_as(const Value& v) {
    if constexpr (std::is_same_v<M, Value>) {
        return v;
    } else if constexpr (std::is_same_v<M, bool>) {
        if (v.kind != Kind::boolean)
            return std::unexpected(type_error(v, "a boolean"));
        return v.boolean;
    } else if constexpr (std::is_same_v<M, std::string>) {
        if (v.kind != Kind::string)
            return std::unexpected(type_error(v, "a string"));
        return v.text;
    } else if constexpr (std::is_same_v<M, std::uint64_t> || std::is_same_v<M, std::uint32_t>) {
        if (v.kind != Kind::unsigned_integer || v.unsigned_integer > std::numeric_limits<M>::max())
            return std::unexpected(type_error(v, std::is_same_v<M, std::uint64_t>
                                                     ? "an unsigned 64-bit integer"
                                                     : "an unsigned 32-bit integer"));
        return static_cast<M>(v.unsigned_integer);
    } else if constexpr (std::is_same_v<M, std::int64_t>) {
        if (v.kind == Kind::negative_integer)
            return v.negative_integer;
        if (v.kind == Kind::unsigned_integer &&
            v.unsigned_integer <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(v.unsigned_integer);
        return std::unexpected(type_error(v, "a signed 64-bit integer"));
    } else if constexpr (std::is_same_v<M, double>) {
        if (v.kind != Kind::floating && v.kind != Kind::unsigned_integer &&
            v.kind != Kind::negative_integer)
            return std::unexpected(type_error(v, "a number"));
        return v.floating;
    } else if constexpr (is_optional<M>::value) {
        if (v.kind == Kind::null)
            return M{};
        auto inner = read_as<typename M::value_type>(v);
        if (!inner)
            return std::unexpected(inner.error());
        return M{std::move(*inner)};
    } else if constexpr (is_vector<M>::value) {
        if (v.kind != Kind::array)
            return std::unexpected(type_error(v, "a sequence"));
        M out;
        out.reserve(v.items.size());
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            auto item = read_as<typename M::value_type>(v.items[i]);
            if (!item)
                return std::unexpected(fmt::format("at index {}: {}", i, item.error()));
            out.push_back(std::move(*item));
        }
        return out;
    } else {
        static_assert(HasRecord<M>, "no reader for this member type");
        return read_record(v, record_of(std::type_identity<M>{}));
    }
}

template <class M> bool pull_as(Pull& p, M& out);
template <class T> bool pull_record(Pull& p, const Record<T>& record, T& out);

// The scanner's twin of read_as: the same types with the same rules; false when the value breaks
// one of them or is of a type that only the tree reader takes.
template <class M> bool pull_as(Pull& p, M& out) {
    if constexpr (std::is_same_v<M, bool>) {
        return p.boolean(out);
    } else if constexpr (std::is_same_v<M, std::string>) {
        out.clear();
        return p.string(out);
    } else if constexpr (std::is_same_v<M, std::uint64_t> || std::is_same_v<M, std::uint32_t>) {
        std::uint64_t n = 0;
        if (!p.unsigned_number(n) || n > std::numeric_limits<M>::max())
            return false;
        out = static_cast<M>(n);
        return true;
    } else if constexpr (is_optional<M>::value) {
        if (p.peek() == Pull::Next::null) {
            out.reset();
            return p.null();
        }
        typename M::value_type inner{};
        if (!pull_as(p, inner))
            return false;
        out = std::move(inner);
        return true;
    } else if constexpr (is_vector<M>::value) {
        out.clear();
        if (!p.begin_array())
            return false;
        while (p.next_item()) {
            out.emplace_back();
            if (!pull_as(p, out.back()))
                return false;
        }
        return !p.failed();
    } else if constexpr (HasRecord<M>) {
        out = M{};
        return pull_record(p, record_of(std::type_identity<M>{}), out);
    } else {
        return false; // json::Value, signed and floating-point members: the tree reader's
    }
}

// A field stored in a member of T, read with read_as of the member's type.
template <class T, class M>
Field<T> field(std::string_view key, M T::*member, Presence presence = Presence::required) {
    return Field<T>{key, presence,
                    [member, key](const Value& v, T& out) -> std::expected<void, std::string> {
                        auto r = read_as<M>(v);
                        if (!r)
                            return std::unexpected(fmt::format("field `{}`: {}", key, r.error()));
                        out.*member = std::move(*r);
                        return {};
                    },
                    [member](Pull& p, T& out) { return pull_as<M>(p, out.*member); }};
}

std::expected<void, std::string> check_record_shape(const Value& v, std::string_view name,
                                                    std::size_t field_count,
                                                    std::size_t required_prefix);

template <class T>
std::expected<T, std::string> read_record(const Value& v, const Record<T>& record, T out) {
    const auto& fields = record.fields;
    std::size_t required_prefix = 0; // the list form must reach the last required field
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].presence == Presence::required)
            required_prefix = i + 1;
    if (auto shape = check_record_shape(v, record.name, fields.size(), required_prefix); !shape)
        return std::unexpected(shape.error());

    if (v.kind == Kind::array) {
        for (std::size_t i = 0; i < v.items.size(); ++i) {
            const Value& item = v.items[i];
            if (item.kind == Kind::null && fields[i].presence == Presence::optional_or_null)
                continue;
            if (auto r = fields[i].read(item, out); !r)
                return std::unexpected(r.error());
        }
        return out;
    }

    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, value] : v.members) {
        std::size_t i = 0;
        while (i < fields.size() && fields[i].key != key)
            ++i;
        if (i == fields.size())
            continue; // unknown key: skipped with its whole value
        if (seen[i])
            return std::unexpected(fmt::format("duplicate field `{}`", key));
        seen[i] = true;
        if (value.kind == Kind::null && fields[i].presence == Presence::optional_or_null)
            continue;
        if (auto r = fields[i].read(value, out); !r)
            return std::unexpected(r.error());
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && fields[i].presence == Presence::required)
            return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
    return out;
}

// read_record's rules applied while the scanner walks the document.
template <class T> bool pull_record(Pull& p, const Record<T>& record, T& out) {
    const auto& fields = record.fields;
    if (fields.size() > 64)
        return false;
    std::size_t required_prefix = 0;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].presence == Presence::required)
            required_prefix = i + 1;
    auto take = [&](const Field<T>& f) {
        if (p.peek() == Pull::Next::null && f.presence == Presence::optional_or_null)
            return p.null();
        return f.pull && f.pull(p, out);
    };

    if (p.peek() == Pull::Next::array) {
        p.begin_array();
        std::size_t count = 0;
        for (; p.next_item(); ++count)
            if (count >= fields.size() || !take(fields[count]))
                return false;
        return !p.failed() && count >= required_prefix;
    }
    if (!p.begin_object())
        return false;
    std::uint64_t seen = 0;
    std::string_view key;
    while (p.next_key(key)) {
        std::size_t i = 0;
        while (i < fields.size() && fields[i].key != key)
            ++i;
        if (i == fields.size()) {
            if (!p.skip_value())
                return false;
            continue;
        }
        if (seen & (std::uint64_t{1} << i))
            return false;
        seen |= std::uint64_t{1} << i;
        if (!take(fields[i]))
            return false;
    }
    if (p.failed())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!(seen & (std::uint64_t{1} << i)) && fields[i].presence == Presence::required)
            return false;
    return true;
}

// Parses a whole document and reads it as the record: straight from the scanner when the
// document passes that way, else through the Value tree, which gives every refusal its message.
template <class T>
std::expected<T, std::string> read_record_text(std::string_view text, const Record<T>& record,
                                               T initial = T{}) {
    {
        T out = initial;
        Pull p(text);
        if (pull_record(p, record, out) && p.finish())
            return out;
    }
    auto doc = parse(text);
    if (!doc)
        return std::unexpected(doc.error());
    return read_record(*doc, record, std::move(initial));
}

} // namespace veltrane::json

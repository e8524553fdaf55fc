/*
 * Turns parsed Values into nlohmann ordered_json and writes them out, compact or indented. Invalid
 * UTF-8 in strings is replaced by the library rather than thrown on, and ensure_ascii off leaves
 * non-ASCII text as written.
 */
#include "json/write.hpp"

namespace veltrane::json {

std::string write_compact(const Ordered& value) {
    // An indent of -1 gives the compact form with no white space between tokens.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string write_indented(const Ordered& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Recurses once per nesting level, so a tree's depth sets the stack used.
Ordered convert(const Value& v) {
    switch (v.kind) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return v.boolean;
    case Kind::negative_integer:
        return v.negative_integer;
    case Kind::unsigned_integer:
        return v.unsigned_integer;
    case Kind::floating:
        return v.floating;
    case Kind::string:
        return v.text;
    case Kind::array: {
        Ordered out = Ordered::array();
        for (const auto& item : v.items)
            out.push_back(convert(item));
        return out;
    }
    case Kind::object: {
        Ordered out = Ordered::object();
        for (const auto& [key, member] : v.members)
            out[key] = convert(member);
        return out;
    }
    }
    // Reached only for a kind outside the listed enumerators.
    return nullptr;
}

} // namespace

Ordered to_ordered(const Value& value) {
    return convert(value);
}

} // namespace veltrane::json

/*
 * Builds the messages for wrong types and checks a record node's form. An object passes whatever
 * its members are, an array passes only with between required_prefix and field_count items, and
 * any other kind is a type error naming the record.
 */
#include "json/record.hpp"

namespace veltrane::json {

std::string type_error(Kind found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::string type_error(const Value& found, std::string_view expected) {
    return type_error(found.kind, expected);
}

std::expected<void, std::string> check_record_shape(Kind kind, std::size_t items,
                                                    std::string_view name, std::size_t field_count,
                                                    std::size_t required_prefix) {
    if (kind == Kind::object)
        return {};
    if (kind != Kind::array)
        return std::unexpected(type_error(kind, name));
    // For example, 5 items with required_prefix 2 and field_count 4 gives "invalid length 5,
    // expected <name> with 2 to 4 elements". When the two counts are equal, a single count is
    // named.
    if (items < required_prefix || items > field_count)
        return std::unexpected(
            fmt::format("invalid length {}, expected {} with {} elements", items, name,
                        required_prefix == field_count
                            ? fmt::format("{}", field_count)
                            : fmt::format("{} to {}", required_prefix, field_count)));
    return {};
}

std::expected<void, std::string> check_record_shape(const Value& v, std::string_view name,
                                                    std::size_t field_count,
                                                    std::size_t required_prefix) {
    return check_record_shape(v.kind, v.items.size(), name, field_count, required_prefix);
}

} // namespace veltrane::json

#include "json/record.hpp"

namespace veltrane::json {

std::string type_error(const Value& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe(found.kind), expected);
}

std::expected<void, std::string> check_record_shape(const Value& v, std::string_view name,
                                                    std::size_t field_count,
                                                    std::size_t required_prefix) {
    if (v.kind == Kind::object)
        return {};
    if (v.kind != Kind::array)
        return std::unexpected(type_error(v, name));
    if (v.items.size() < required_prefix || v.items.size() > field_count)
        return std::unexpected(
            fmt::format("invalid length {}, expected {} with {} elements", v.items.size(), name,
                        required_prefix == field_count
                            ? fmt::format("{}", field_count)
                            : fmt::format("{} to {}", required_prefix, field_count)));
    return {};
}

} // namespace veltrane::json

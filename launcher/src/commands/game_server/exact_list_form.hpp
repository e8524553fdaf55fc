#pragma once
// Reply records of the game server whose list form must hold exactly one value per field.

#include "json/record.hpp"

namespace veltrane {

template <class T>
std::expected<T, std::string> read_exact_record(const json::Value& v, const json::Record<T>& r) {
    if (v.kind == json::Kind::array)
        if (auto shape = json::check_record_shape(v, r.name, r.fields.size(), r.fields.size());
            !shape)
            return std::unexpected(shape.error());
    return json::read_record(v, r);
}

template <class T>
std::expected<T, std::string> read_exact_record_text(std::string_view text,
                                                     const json::Record<T>& r) {
    auto doc = json::parse(text);
    if (!doc)
        return std::unexpected(doc.error());
    return read_exact_record(*doc, r);
}

} // namespace veltrane

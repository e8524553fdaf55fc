#include "json/write.hpp"

namespace veltrane::json {

std::string write_compact(const Ordered& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string write_indented(const Ordered& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

template <class J> J convert(const Value& v) {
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
        J out = J::array();
        for (const auto& item : v.items)
            out.push_back(convert<J>(item));
        return out;
    }
    case Kind::object: {
        J out = J::object();
        for (const auto& [key, member] : v.members)
            out[key] = convert<J>(member);
        return out;
    }
    }
    return nullptr;
}

} // namespace

Ordered to_ordered(const Value& value) {
    return convert<Ordered>(value);
}

std::string write_sorted_indented(const Value& value) {
    // nlohmann::json keeps objects in a std::map: keys come out in byte order.
    return convert<nlohmann::json>(value).dump(2, ' ', false,
                                               nlohmann::json::error_handler_t::replace);
}

} // namespace veltrane::json

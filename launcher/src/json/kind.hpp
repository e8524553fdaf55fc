#pragma once
// The kinds of JSON value that the readers tell apart: a whole number written as plain digits is
// kept apart from a negative one and from every other number.

#include <string_view>

namespace veltrane::json {

enum class Kind {
    null,
    boolean,
    negative_integer,
    unsigned_integer,
    floating,
    string,
    array,
    object
};

// Short description of a value's kind for messages: "null", "a boolean", "a string", ...
std::string_view describe(Kind kind);

} // namespace veltrane::json

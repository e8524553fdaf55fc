#pragma once
// The writers: compact (no white space between tokens) and indented (two spaces a level, "key":
// value). Strings: quotation mark and backslash escaped, \b \f \n \r \t, other control characters
// as \u00xx in lower-case hexadecimal; "/" and non-ASCII characters written as they are.

#include "json/value.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace veltrane::json {

using Ordered = nlohmann::ordered_json; // members in insertion order: the records' fixed key orders

std::string write_compact(const Ordered& value);
std::string write_indented(const Ordered& value);

// A parsed document as a writable value; of repeated keys the last one wins.
Ordered to_ordered(const Value& value);

} // namespace veltrane::json

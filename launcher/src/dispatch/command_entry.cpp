/*
 * Writes successful replies as compact JSON text; reply_null gives the literal null and reply_text
 * a JSON string.
 */
#include "dispatch/command_entry.hpp"

namespace veltrane {

CommandResult reply_null() {
    return std::string("null");
}

CommandResult reply_text(const std::string& text) {
    return json::write_compact(json::Ordered(text));
}

CommandResult reply_json(const json::Ordered& value) {
    return json::write_compact(value);
}

} // namespace veltrane

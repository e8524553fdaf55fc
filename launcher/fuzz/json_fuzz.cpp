// The JSON parser and the writers: whatever parses is written compact, indented and sorted, each
// text parses again and writes to the same text (the writers' forms are fixed points).

#include "fuzz_input.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

using namespace veltrane;

namespace {

template <class Write> void check_round_trip(const json::Value& value, Write write) {
    std::string text = write(value);
    auto again = json::parse(text);
    fuzz::require(again.has_value(), "a written document parses");
    fuzz::require(write(*again) == text, "writing the parsed text gives the same text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = json::parse(fuzz::text_of(data, size));
    if (!value) {
        fuzz::require(!value.error().empty(), "a refused document says why");
        return 0;
    }
    check_round_trip(*value,
                     [](const json::Value& v) { return json::write_compact(json::to_ordered(v)); });
    check_round_trip(
        *value, [](const json::Value& v) { return json::write_indented(json::to_ordered(v)); });
    check_round_trip(*value, [](const json::Value& v) { return json::write_sorted_indented(v); });
    json::Value copy = *value; // the tree is copied and dropped as the launcher's callers do
    json::Value moved = std::move(copy);
    copy = moved;
    return 0;
}

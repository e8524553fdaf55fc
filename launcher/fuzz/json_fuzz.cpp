// The JSON parser and the writers: whatever parses is written compact and indented, each text
// parses again and writes to the same text (the writers' forms are fixed points). The strict
// scanner takes a document only when the parser does, and every document the parser takes that
// nests no deeper than the scanner follows.

#include "fuzz_input.hpp"
#include "json/pull.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <algorithm>

using namespace veltrane;

namespace {

template <class Write> void check_round_trip(const json::Value& value, Write write) {
    std::string text = write(value);
    auto again = json::parse(text);
    fuzz::require(again.has_value(), "a written document parses");
    fuzz::require(write(*again) == text, "writing the parsed text gives the same text");
}

std::size_t depth_of(const json::Value& v) {
    std::size_t inner = 0;
    for (const auto& item : v.items)
        inner = std::max(inner, depth_of(item));
    for (const auto& member : v.members)
        inner = std::max(inner, depth_of(member.second));
    bool container = v.kind == json::Kind::array || v.kind == json::Kind::object;
    return inner + (container ? 1 : 0);
}

bool scanner_takes(std::string_view text) {
    json::Pull p(text);
    return p.skip_value() && p.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = fuzz::text_of(data, size);
    auto value = json::parse(text);
    bool scanned = scanner_takes(text);
    if (!value) {
        fuzz::require(!value.error().empty(), "a refused document says why");
        fuzz::require(!scanned, "the scanner refuses what the parser refuses");
        return 0;
    }
    fuzz::require(scanned || depth_of(*value) > json::Pull::max_depth,
                  "the scanner takes what the parser takes, up to its depth");
    check_round_trip(*value,
                     [](const json::Value& v) { return json::write_compact(json::to_ordered(v)); });
    check_round_trip(
        *value, [](const json::Value& v) { return json::write_indented(json::to_ordered(v)); });
    json::Value copy = *value; // the tree is copied and dropped as the launcher's callers do
    json::Value moved = std::move(copy);
    copy = moved;
    return 0;
}

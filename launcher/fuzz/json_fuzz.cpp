// The JSON reader and the writers: whatever parses is written compact and indented, each text
// parses again and writes to the same text (the writers' forms are fixed points). A reader kept
// from one document to the next gives every document the verdict, the message and the value that
// a fresh one gives.

#include "fuzz_input.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <cstring>

using namespace veltrane;

namespace {

template <class Write> void check_round_trip(const json::Value& value, Write write) {
    std::string text = write(value);
    auto again = json::parse(text);
    fuzz::require(again.has_value(), "a written document parses");
    fuzz::require(write(*again) == text, "writing the parsed text gives the same text");
}

bool same(const json::Value& a, const json::Value& b) {
    if (a.kind != b.kind || a.boolean != b.boolean || a.negative_integer != b.negative_integer ||
        a.unsigned_integer != b.unsigned_integer || a.text != b.text ||
        a.items.size() != b.items.size() || a.members.size() != b.members.size())
        return false;
    // Bit for bit: -0.0 and 0.0 differ, and a NaN never stands in a document.
    if (std::memcmp(&a.floating, &b.floating, sizeof a.floating) != 0)
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!same(a.items[i], b.items[i]))
            return false;
    for (std::size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i].first != b.members[i].first ||
            !same(a.members[i].second, b.members[i].second))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept across inputs, as the update commands keep theirs across manifests.
    static json::Parser kept;
    auto text = fuzz::text_of(data, size);
    auto value = json::parse(text);
    auto again = kept.parse(text);
    fuzz::require(value.has_value() == again.has_value(), "a kept reader gives the same verdict");
    if (!value) {
        fuzz::require(!value.error().empty(), "a refused document says why");
        fuzz::require(value.error() == again.error(), "a kept reader gives the same message");
        return 0;
    }
    fuzz::require(same(*value, *again), "a kept reader reads the same value");
    check_round_trip(*value,
                     [](const json::Value& v) { return json::write_compact(json::to_ordered(v)); });
    check_round_trip(
        *value, [](const json::Value& v) { return json::write_indented(json::to_ordered(v)); });
    json::Value copy = *value; // the tree is copied and dropped as the launcher's callers do
    json::Value moved = std::move(copy);
    copy = moved;
    return 0;
}

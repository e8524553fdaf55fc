/*
 * Tests JSON reading and writing. `json::Record<Sample>` binds field names to `Sample` members,
 * each required or optional. `read_record_text` reads a record straight from text, and
 * `read_record` reads one from a `Value` tree built by `json::parse`. The parameterized cases pin
 * the rules: duplicate known keys, missing required fields, whole-number forms for the unsigned
 * size, list form, a leading byte-order mark, trailing text, and invalid strings. Further tests
 * check that reading in place and reading through the tree agree, that nesting is capped at
 * `max_depth`, that a reused `Parser` judges each document on its own, and how `write_compact` and
 * `write_indented` escape text.
 */
#include "support/deep_json.hpp"
#include "json/record.hpp"
#include "json/write.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace veltrane {
namespace {

struct Sample {
    std::string name;
    std::uint64_t size = 0;
    bool flag = false;
    std::optional<std::string> note;
};

const json::Record<Sample>& sample_record() {
    using json::field;
    using json::Presence;
    // Built once and shared by every test. Field order sets both the positions in list form and
    // which missing field is reported first. The "struct Sample" name shows up in the error for a
    // document of the wrong type, as the `"a"` case checks.
    static const json::Record<Sample> r{"struct Sample",
                                        {field("name", &Sample::name), field("size", &Sample::size),
                                         field("flag", &Sample::flag, Presence::optional),
                                         field("note", &Sample::note, Presence::optional)}};
    return r;
}

struct RecordCase {
    const char* text;
    bool ok;
    const char* error_part; // a part of the message when it fails
};

class SampleRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SampleRecord, ReadsOrRefuses) {
    auto c = GetParam();
    auto r = json::read_record_text(c.text, sample_record());
    EXPECT_EQ(r.has_value(), c.ok) << c.text << " -> " << (r ? "ok" : r.error());
    // A null `error_part` checks only the verdict.
    if (!r && c.error_part) {
        EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
    }
}

// `size` takes only plain digits: `1.0`, `1e2` and `-0` parse as floating point and are refused.
// 18446744073709551615 is the largest 64-bit unsigned value, and one more no longer fits. Unknown
// keys may repeat but known ones may not. `note` accepts null because it is an optional string,
// while `flag` refuses null. List form takes 2 to 4 items, the required two up to all four fields
// in order.
INSTANTIATE_TEST_SUITE_P(
    Rules, SampleRecord,
    ::testing::Values(
        RecordCase{R"({"name":"a","size":1})", true, nullptr},
        RecordCase{" \t\r\n{\"name\":\"a\",\"size\":1}\n ", true, nullptr},
        RecordCase{R"({"name":"a","size":1,"other":{"x":[1,2,{"y":null}]}})", true, nullptr},
        RecordCase{R"({"other":1,"other":2,"name":"a","size":1})", true, nullptr},
        RecordCase{R"({"name":"a","name":"b","size":1})", false, "duplicate field `name`"},
        RecordCase{R"({"size":1})", false, "missing field `name`"},
        RecordCase{R"({})", false, "missing field `name`"}, // the first required one in field order
        RecordCase{R"({"name":"a","size":"1"})", false, "size"},
        RecordCase{R"({"name":"a","size":1.0})", false, "size"},
        RecordCase{R"({"name":"a","size":1e2})", false, "size"},
        RecordCase{R"({"name":"a","size":-0})", false, "size"},
        RecordCase{R"({"name":"a","size":-1})", false, "size"},
        RecordCase{R"({"name":"a","size":18446744073709551615})", true, nullptr},
        RecordCase{R"({"name":"a","size":18446744073709551616})", false, "size"},
        RecordCase{R"({"name":"a","size":1,"flag":1})", false, "flag"},
        RecordCase{R"({"name":"a","size":1,"flag":null})", false, "flag"},
        RecordCase{R"({"name":null,"size":1})", false, "name"},
        RecordCase{R"({"name":"a","size":1,"note":null})", true, nullptr},
        RecordCase{R"({"Name":"a","size":1})", false, "missing field `name`"},
        RecordCase{R"(["a",1])", true, nullptr}, RecordCase{R"(["a",1,true,"n"])", true, nullptr},
        RecordCase{R"(["a"])", false, "invalid length 1"},
        RecordCase{R"(["a",1,true,"n",5])", false, "invalid length 5"},
        RecordCase{R"("a")", false, "struct Sample"},
        RecordCase{"\xEF\xBB\xBF{\"name\":\"a\",\"size\":1}", false, "byte-order mark"},
        RecordCase{"{\"name\":\"a\",\"size\":1} x", false, nullptr},
        RecordCase{"{\"name\":\"a\",\"size\":1}\f", false, nullptr},
        RecordCase{"{\"name\":\"\xC3\x28\",\"size\":1}", false, nullptr},
        RecordCase{"", false, nullptr}));

// No NUL byte can stand in a JSON text, neither inside the document nor after it.
TEST(JsonParse, ANulByteAnywhereIsRefused) {
    using namespace std::string_literals;
    // The `s` suffix keeps each embedded NUL inside the string.
    for (const auto& text :
         {"1\0"s, "{}\0{\"a\":1}"s, "[1] \0junk"s, "\"a\"\n\0"s, "{\"a\":1\0}"s, "\"a\0b\""s}) {
        EXPECT_FALSE(json::parse(text)) << text;
        EXPECT_FALSE(json::read_record_text(text, sample_record())) << text;
    }
}

// Nesting is bounded: up to the limit a document reads, copies and writes; one level more, and a
// document deep enough to exhaust the stack when its tree is dropped or copied, are refused.
TEST(JsonParse, NestingDeeperThanTheLimitIsRefused) {
    // `max_depth` nested objects around a single 1; wrapping it in "[" below adds the one level
    // too many.
    const std::string objects_at_limit = [] {
        std::string s;
        for (std::size_t i = 0; i < json::max_depth; ++i)
            s += "{\"a\":";
        return s + "1" + std::string(json::max_depth, '}');
    }();
    for (const std::string& text : {test::nested_arrays(json::max_depth), objects_at_limit,
                                    test::with_deep_member(R"({"name":"a"})", json::max_depth)}) {
        auto doc = json::parse(text);
        ASSERT_TRUE(doc) << doc.error();
        // The copy is under test. NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
        json::Value copy = *doc;
        // Equal written sizes show that the copy holds the whole tree, not a part of it.
        EXPECT_EQ(json::write_indented(json::to_ordered(copy)).size(),
                  json::write_indented(json::to_ordered(*doc)).size());
    }
    for (const std::string& text :
         {test::nested_arrays(json::max_depth + 1), "[" + objects_at_limit + "]",
          test::with_deep_member(R"({"name":"a"})", json::max_depth + 1),
          test::nested_arrays(1'000'000), std::string(1'000'000, '[')}) {
        auto doc = json::parse(text);
        ASSERT_FALSE(doc);
        EXPECT_EQ(doc.error(), "document nested deeper than 512 levels");
    }
}

// Whole numbers keep their form: plain digits within 64 bits are unsigned, a minus sign makes a
// negative integer, and -0 or a whole number beyond 64 bits is floating-point (so that no
// unsigned field takes either); text that only looks like a number stays as it was.
TEST(JsonParse, NumbersKeepTheirForms) {
    // -9223372036854775809 is one below the smallest 64-bit signed value, so it becomes floating
    // point; "-0" and the long string must stay strings.
    auto doc = json::parse(R"([5,-5,-0,18446744073709551616,-9223372036854775809,"-0",
                               "1 -0 18446744073709551616",-0.0,-0e1,{"-0":-0}])");
    ASSERT_TRUE(doc) << doc.error();
    const auto& items = doc->items;
    ASSERT_EQ(items.size(), 10U);
    EXPECT_EQ(items[0].kind, json::Kind::unsigned_integer);
    EXPECT_EQ(items[1].kind, json::Kind::negative_integer);
    EXPECT_EQ(items[1].negative_integer, -5);
    // Items 2, 7 and 8 are `-0`, `-0.0` and `-0e1`: each is a negative zero.
    for (std::size_t i : {2, 7, 8}) {
        EXPECT_EQ(items[i].kind, json::Kind::floating) << i;
        EXPECT_TRUE(std::signbit(items[i].floating)) << i;
        EXPECT_EQ(items[i].floating, 0.0) << i;
    }
    EXPECT_EQ(items[3].kind, json::Kind::floating);
    EXPECT_EQ(items[3].floating, 18446744073709551616.0);
    EXPECT_EQ(items[4].kind, json::Kind::floating);
    EXPECT_EQ(items[4].floating, -9223372036854775809.0);
    EXPECT_EQ(items[5].text, "-0");
    EXPECT_EQ(items[6].text, "1 -0 18446744073709551616");
    EXPECT_EQ(items[9].members.at(0).first, "-0");
    EXPECT_EQ(items[9].members.at(0).second.kind, json::Kind::floating);
    // `1e400` overflows a double; `-01` has a leading zero; the rest are a bare or doubled minus
    // or a stray trailing sign.
    for (const char* text : {"1e400", "[-1e400]", "[1,2,-01]", "[-]", "[--0]", "[-0-]", "-"})
        EXPECT_FALSE(json::parse(text)) << text;
}

// A reader kept from one document to the next (as the update commands keep theirs) gives each
// document its own verdict: its limit on nesting holds after it has grown for a large document.
TEST(JsonParse, AKeptReaderGivesEveryDocumentItsOwnVerdict) {
    json::Parser reader;
    const std::string large = "[" + std::string(100'000, ' ') + "1]";
    const std::string at_limit = test::nested_arrays(json::max_depth) + std::string(50'000, ' ');
    const std::string too_deep =
        test::nested_arrays(json::max_depth + 1) + std::string(200'000, ' ');
    EXPECT_TRUE(reader.parse("[1]"));
    EXPECT_TRUE(reader.parse(large));
    // The spaces make this the largest document so far; the depth limit must still hold after the
    // reader's buffers have grown for it.
    EXPECT_EQ(reader.parse(too_deep).error(), "document nested deeper than 512 levels");
    EXPECT_TRUE(reader.parse(at_limit));
    // After refusals the reader still refuses a trailing comma, and still reads a small document
    // correctly.
    EXPECT_FALSE(reader.parse("[1,]"));
    auto small = reader.parse(R"({"a":"b"})");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->members.at(0).second.text, "b");
}

// A record read in place from the parser's document and one read through the document's Value
// agree: the same verdict, the same message, the same record.
struct ReadCase {
    std::string text;
    bool reads;
};

class InPlaceAgreesWithTheValue : public ::testing::TestWithParam<ReadCase> {};

TEST_P(InPlaceAgreesWithTheValue, SameVerdictAndMessage) {
    const auto& c = GetParam();
    auto in_place = json::read_record_text(c.text, sample_record());
    auto doc = json::parse(c.text);
    // When `parse` fails, its error becomes the by-value result, so the two messages are compared
    // for unreadable text as well.
    auto by_value = doc ? json::read_record(*doc, sample_record())
                        : std::expected<Sample, std::string>(std::unexpected(doc.error()));
    EXPECT_EQ(in_place.has_value(), c.reads)
        << c.text << " -> " << (in_place ? "ok" : in_place.error());
    ASSERT_EQ(in_place.has_value(), by_value.has_value()) << c.text;
    if (!in_place) {
        EXPECT_EQ(in_place.error(), by_value.error());
        return;
    }
    EXPECT_EQ(in_place->name, by_value->name);
    EXPECT_EQ(in_place->size, by_value->size);
    EXPECT_EQ(in_place->flag, by_value->flag);
    EXPECT_EQ(in_place->note, by_value->note);
}

// Strings are read in blocks: an escape, a multi-byte character, DEL, a control byte or a stray
// byte is found wherever it falls in a long string or key.
TEST(JsonParse, FindsEveryStopByteWhereverItFallsInALongString) {
    const std::pair<std::string, bool> stops[] = {{"\\n", true},      {"\\\"", true},
                                                  {"\xC3\xA9", true}, {"\x7F", true},
                                                  {"\x01", false},    {"\xFF", false}};
    // With 80 filler bytes on top of the stop, `at` moves the stop across every offset from 0 to
    // 79, so it crosses every block boundary inside that span.
    for (std::size_t at = 0; at < 80; ++at)
        for (const auto& [stop, valid] : stops) {
            auto text = std::string(at, 'a') + stop + std::string(80 - at, 'b');
            // Once as the value of `name`, once as an unknown key that is skipped, since keys and
            // values may be scanned by different paths.
            for (const auto& doc_text : {R"({"name":")" + text + R"(","size":1})",
                                         R"({")" + text + R"(":1,"name":"a","size":1})"}) {
                auto read = json::read_record_text(doc_text, sample_record());
                auto doc = json::parse(doc_text);
                EXPECT_EQ(read.has_value(), valid) << doc_text;
                ASSERT_EQ(doc.has_value(), valid) << doc_text;
                if (valid) {
                    EXPECT_EQ(read->name, json::read_record(*doc, sample_record())->name);
                }
            }
        }
}

// Gives `depth` nested empty arrays.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(
    Documents, InPlaceAgreesWithTheValue,
    ::testing::Values(
        ReadCase{R"({"name":"a","size":1,"flag":true,"note":"n"})", true},
        ReadCase{"[\"a\",1,false,null]", true},
        ReadCase{R"({"note":null,"size":0,"name":""})", true},
        ReadCase{R"({"n\u0061me":"\u00e9\ud83d\ude00\n\"\\\/\b\f\r\t","size":1})", true},
        ReadCase{"{\"name\":\"caf\xC3\xA9 \xF0\x9F\x9A\x80\",\"size\":1}", true},
        ReadCase{
            R"({"x":{"a":[1,-2.5e+3,0,true,false,null,"s",{},[]]},"x":[],"name":"a","size":1})",
            true},
        ReadCase{R"({"name":"a","size":1,"x":)" + nested(60) + "}", true},
        ReadCase{R"({"name":"a","size":1,"x":)" + nested(511) + "}", true},
        ReadCase{R"({"name":"a","size":1,"x":)" + nested(512) + "}", false},
        ReadCase{R"({"name":"a","size":18446744073709551615})", true},
        ReadCase{R"({"name":"a","size":18446744073709551616})", false},
        ReadCase{R"({"name":"a","size":-0})", false}, ReadCase{R"({"name":"a","size":1.0})", false},
        ReadCase{R"({"name":"a","size":01})", false}, ReadCase{R"({"name":"a","size":+1})", false},
        // A number that is no 64-bit integer is a double: too large is refused, too small is 0.
        ReadCase{R"({"name":"a","size":1,"x":[1e400]})", false},
        ReadCase{R"({"name":"a","size":1,"x":[-1.5E+400]})", false},
        ReadCase{R"({"name":"a","size":1,"x":[)" + std::string(400, '9') + "]}", false},
        ReadCase{R"({"name":"a","size":1,"x":[1e-400,0.0001e-320,-9223372036854775809]})", true},
        ReadCase{R"({"name":"a","size":1,"x":[18446744073709551616,-0,"-0",-0.0,[-0]]})", true},
        ReadCase{R"({"name":"a","size":1,"x":[1.7976931348623157e308,1000e-3]})", true},
        ReadCase{R"({"name":"a","size":1,"x":[1.]})", false},
        ReadCase{R"({"name":"a","size":1,"x":[.5]})", false},
        ReadCase{R"({"name":"a","size":1,"x":[-]})", false},
        ReadCase{R"({"name":"a","size":1,"x":[1}})", false},
        ReadCase{R"({"name":"a","size":1,"x":{"k":1,}})", false},
        ReadCase{R"({"name":"a","size":1,"x":[1,]})", false},
        ReadCase{R"({"name":"a","size":1,})", false}, ReadCase{R"({"name":"a" "size":1})", false},
        ReadCase{R"({"name":"a","size":1,"x":"\ud800"})", false},
        ReadCase{R"({"name":"a","size":1,"x":"\udc00"})", false},
        ReadCase{R"({"name":"a","size":1,"x":"\x"})", false},
        ReadCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xFF\"}", false},
        ReadCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xC0\xAF\"}", false},
        ReadCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xED\xA0\x80\"}", false},
        ReadCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xF4\x90\x80\x80\"}", false},
        ReadCase{"{\"name\":\"a\",\"size\":1,\"x\":\"tab\there\"}", false},
        ReadCase{R"({"name":"a","name":"a","size":1})", false},
        ReadCase{R"({"name":"a","size":1,"note":null,"note":null})", false},
        ReadCase{R"({"size":1})", false}, ReadCase{R"(["a"])", false},
        ReadCase{R"(["a",1,true,"n",5])", false}, ReadCase{R"({"name":"a","size":1} 1)", false},
        ReadCase{"\xEF\xBB\xBF{\"name\":\"a\",\"size\":1}", false},
        ReadCase{" {\"name\":\"a\",\"size\":1}\r\n", true}, ReadCase{"", false},
        ReadCase{R"({"name":"a","size":1,"x":tru})", false},
        ReadCase{R"({"name":"a","size":1,"x":nul})", false}));

TEST(JsonWrite, EscapesAsTheFilesNeed) {
    json::Ordered o = json::Ordered::object();
    o["path"] = "D:\\Games/V\x01\t\"ë";
    o["on"] = true;
    EXPECT_EQ(json::write_compact(o), "{\"path\":\"D:\\\\Games/V\\u0001\\t\\\"ë\",\"on\":true}");
    EXPECT_EQ(json::write_indented(o),
              "{\n  \"path\": \"D:\\\\Games/V\\u0001\\t\\\"ë\",\n  \"on\": true\n}");
}

} // namespace
} // namespace veltrane

#include "support/deep_json.hpp"
#include "json/record.hpp"
#include "json/write.hpp"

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
    if (!r && c.error_part) {
        EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
    }
}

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

// Nesting is bounded: up to the limit a document reads, copies and writes; one level more, and a
// document deep enough to exhaust the stack when its tree is dropped or copied, are refused.
// The parser underneath takes a NUL byte for the end of its input; nothing may follow the
// document but white space.
TEST(JsonParse, ANulByteAfterTheDocumentIsRefused) {
    using namespace std::string_literals;
    for (const auto& text : {"1\0"s, "{}\0{\"a\":1}"s, "[1] \0junk"s, "\"a\"\n\0"s}) {
        auto doc = json::parse(text);
        ASSERT_FALSE(doc) << text;
        EXPECT_NE(doc.error().find("a NUL byte after the document"), std::string::npos);
    }
    EXPECT_FALSE(json::parse("{\"a\":1\0}"s));
}

TEST(JsonParse, NestingDeeperThanTheLimitIsRefused) {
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

// The scanner reads a record without the Value tree and hands back whatever it does not take:
// whenever it accepts a document, the tree reader accepts it too with the same record, and the
// ordinary forms never need the tree.
struct ScanCase {
    std::string text;
    bool scanned; // the scanner takes it on its own
};

class ScannerAgreesWithTheTree : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerAgreesWithTheTree, OrHandsTheDocumentBack) {
    const auto& c = GetParam();
    Sample fast;
    json::Pull p(c.text);
    bool scanned = json::pull_record(p, sample_record(), fast) && p.finish();
    auto doc = json::parse(c.text);
    auto tree = doc ? json::read_record(*doc, sample_record())
                    : std::expected<Sample, std::string>(std::unexpected(doc.error()));
    EXPECT_EQ(scanned, c.scanned) << c.text;
    if (scanned) {
        ASSERT_TRUE(tree) << c.text << " -> " << tree.error();
        EXPECT_EQ(fast.name, tree->name);
        EXPECT_EQ(fast.size, tree->size);
        EXPECT_EQ(fast.flag, tree->flag);
        EXPECT_EQ(fast.note, tree->note);
    }
    auto read = json::read_record_text(c.text, sample_record());
    ASSERT_EQ(read.has_value(), tree.has_value()) << c.text;
    if (!read)
        EXPECT_EQ(read.error(), tree.error());
    else
        EXPECT_EQ(read->name, tree->name);
}

// Strings and keys are scanned eight bytes at a time: an escape, a multi-byte character, DEL, a
// control byte or a stray byte is found wherever it falls within or across those words.
TEST(JsonScanner, FindsEveryStopByteWhereverItFallsInALongString) {
    const std::pair<std::string, bool> stops[] = {{"\\n", true},      {"\\\"", true},
                                                  {"\xC3\xA9", true}, {"\x7F", true},
                                                  {"\x01", false},    {"\xFF", false}};
    for (std::size_t at = 0; at < 20; ++at)
        for (const auto& [stop, valid] : stops) {
            auto text = std::string(at, 'a') + stop + std::string(20 - at, 'b');
            for (const auto& doc_text : {R"({"name":")" + text + R"(","size":1})",
                                         R"({")" + text + R"(":1,"name":"a","size":1})"}) {
                Sample fast;
                json::Pull p(doc_text);
                bool scanned = json::pull_record(p, sample_record(), fast) && p.finish();
                auto doc = json::parse(doc_text);
                EXPECT_EQ(scanned, valid) << doc_text;
                ASSERT_EQ(doc.has_value(), valid) << doc_text;
                if (valid) {
                    EXPECT_EQ(fast.name, json::read_record(*doc, sample_record())->name);
                }
            }
        }
}

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ScannerAgreesWithTheTree,
    ::testing::Values(
        ScanCase{R"({"name":"a","size":1,"flag":true,"note":"n"})", true},
        ScanCase{"[\"a\",1,false,null]", true},
        ScanCase{R"({"note":null,"size":0,"name":""})", true},
        ScanCase{R"({"n\u0061me":"\u00e9\ud83d\ude00\n\"\\\/\b\f\r\t","size":1})", true},
        ScanCase{"{\"name\":\"caf\xC3\xA9 \xF0\x9F\x9A\x80\",\"size\":1}", true},
        ScanCase{
            R"({"x":{"a":[1,-2.5e+3,0,true,false,null,"s",{},[]]},"x":[],"name":"a","size":1})",
            true},
        ScanCase{R"({"name":"a","size":1,"x":)" + nested(60) + "}", true},
        ScanCase{R"({"name":"a","size":1,"x":)" + nested(100) + "}", false}, // the tree's depth
        ScanCase{R"({"name":"a","size":18446744073709551615})", true},
        ScanCase{R"({"name":"a","size":18446744073709551616})", false},
        ScanCase{R"({"name":"a","size":-0})", false}, ScanCase{R"({"name":"a","size":1.0})", false},
        ScanCase{R"({"name":"a","size":01})", false}, ScanCase{R"({"name":"a","size":+1})", false},
        // Numbers that are no 64-bit integer are doubles for the tree: too large is refused
        // there, too small is 0.
        ScanCase{R"({"name":"a","size":1,"x":[1e400]})", false},
        ScanCase{R"({"name":"a","size":1,"x":[-1.5E+400]})", false},
        ScanCase{R"({"name":"a","size":1,"x":[)" + std::string(400, '9') + "]}", false},
        ScanCase{R"({"name":"a","size":1,"x":[1e-400,0.0001e-320,-9223372036854775809]})", true},
        ScanCase{R"({"name":"a","size":1,"x":[1.7976931348623157e308,1000e-3]})", true},
        ScanCase{R"({"name":"a","size":1,"x":[1.]})", false},
        ScanCase{R"({"name":"a","size":1,"x":[.5]})", false},
        ScanCase{R"({"name":"a","size":1,"x":[-]})", false},
        ScanCase{R"({"name":"a","size":1,"x":[1}})", false},
        ScanCase{R"({"name":"a","size":1,"x":{"k":1,}})", false},
        ScanCase{R"({"name":"a","size":1,"x":[1,]})", false},
        ScanCase{R"({"name":"a","size":1,})", false}, ScanCase{R"({"name":"a" "size":1})", false},
        ScanCase{R"({"name":"a","size":1,"x":"\ud800"})", false},
        ScanCase{R"({"name":"a","size":1,"x":"\udc00"})", false},
        ScanCase{R"({"name":"a","size":1,"x":"\x"})", false},
        ScanCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xFF\"}", false},
        ScanCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xC0\xAF\"}", false},
        ScanCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xED\xA0\x80\"}", false},
        ScanCase{"{\"name\":\"a\",\"size\":1,\"x\":\"\xF4\x90\x80\x80\"}", false},
        ScanCase{"{\"name\":\"a\",\"size\":1,\"x\":\"tab\there\"}", false},
        ScanCase{R"({"name":"a","name":"a","size":1})", false},
        ScanCase{R"({"name":"a","size":1,"note":null,"note":null})", false},
        ScanCase{R"({"size":1})", false}, ScanCase{R"(["a"])", false},
        ScanCase{R"(["a",1,true,"n",5])", false}, ScanCase{R"({"name":"a","size":1} 1)", false},
        ScanCase{"\xEF\xBB\xBF{\"name\":\"a\",\"size\":1}", false},
        ScanCase{" {\"name\":\"a\",\"size\":1}\r\n", true}, ScanCase{"", false},
        ScanCase{R"({"name":"a","size":1,"x":tru})", false},
        ScanCase{R"({"name":"a","size":1,"x":nul})", false}));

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

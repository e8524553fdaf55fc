#pragma once
// A parsed JSON document that keeps what the record reader must see: members in document order with
// repeated keys kept, and whether a number was written as plain digits.

#include "json/element.hpp"
#include "json/kind.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane::json {

struct Value;
using Member = std::pair<std::string, Value>;

struct Value {
    Kind kind = Kind::null;
    bool boolean = false;
    std::int64_t negative_integer = 0;  // kind negative_integer: a whole number below zero
    std::uint64_t unsigned_integer = 0; // kind unsigned_integer: plain digits 0..2^64-1
    double floating = 0;                // kind floating; also set for the two integer kinds
    std::string text;                   // kind string: the unescaped UTF-8 text
    std::vector<Value> items;           // kind array
    std::vector<Member> members;        // kind object, document order, repeated keys kept

    // Declared here and defaulted below: `Member` names this type, so the vector of members can
    // only be copied, moved and destroyed once the type is complete.
    Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();
};

inline Value::Value() = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

// How deeply arrays and objects may nest in a document (`[]` is one level). Far above what any
// real document needs, and low enough that code walking a tree by recursion (the destructor, the
// copy, the writers) stays well inside the stack. Every reader of outside JSON refuses deeper
// documents with `nesting_error()`.
inline constexpr std::size_t max_depth = 512;
std::string nesting_error();

// Reads documents: a single JSON value with only space, tab, line feed and carriage return around
// it. A byte-order mark, anything after the value, invalid UTF-8 and nesting deeper than
// `max_depth` fail. The working memory grows to the largest document read and is kept for the
// next one: a reader kept across large documents (build manifests) touches fresh memory once, not
// for every document. One document at a time: a reader shared between threads takes them in turn.
class Parser {
  public:
    Parser();
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    std::expected<Value, std::string> parse(std::string_view text);
    // Parses the document and hands its root to `read`, which must not keep it, nor any Element
    // of it, past its return.
    std::expected<void, std::string> visit(std::string_view text,
                                           const std::function<void(const Element&)>& read);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// One document with a reader of its own.
std::expected<Value, std::string> parse(std::string_view text);

// A Value tree of an element and all it holds.
Value to_value(const Element& element);

// The last member named `key`, as a generic reader that lets a later key win would see it.
const Value* find_last(const Value& object, std::string_view key);

Value make_string(std::string text);
Value make_bool(bool b);
Value make_unsigned(std::uint64_t n);
Value make_object(std::vector<Member> members = {});

} // namespace veltrane::json

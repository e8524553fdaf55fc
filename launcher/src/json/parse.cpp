#include "json/value.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace veltrane::json {
namespace {

// Builds a Value tree from the parser's events, keeping repeated keys and number forms.
class TreeBuilder {
  public:
    Value root;
    std::string error;

    bool null() { return add(Value{}); }
    bool boolean(bool b) { return add(make_bool(b)); }
    bool number_integer(std::int64_t n) {
        Value v;
        v.kind = Kind::negative_integer;
        v.negative_integer = n;
        v.floating = static_cast<double>(n);
        return add(std::move(v));
    }
    bool number_unsigned(std::uint64_t n) { return add(make_unsigned(n)); }
    bool number_float(double d, const std::string&) {
        Value v;
        v.kind = Kind::floating;
        v.floating = d;
        return add(std::move(v));
    }
    bool string(std::string& s) { return add(make_string(std::move(s))); }
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Kind::object); }
    bool key(std::string& k) {
        pending_key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Kind::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        std::string_view what = ex.what();
        if (auto pos = what.find("] "); pos != std::string_view::npos)
            what.remove_prefix(pos + 2);
        error = what;
        return false;
    }

  private:
    std::vector<Value*> stack_;
    std::string pending_key_;
    bool started_ = false;

    Value* place(Value v) {
        if (stack_.empty()) {
            root = std::move(v);
            started_ = true;
            return &root;
        }
        Value* top = stack_.back();
        if (top->kind == Kind::array) {
            top->items.push_back(std::move(v));
            return &top->items.back();
        }
        top->members.emplace_back(std::move(pending_key_), std::move(v));
        return &top->members.back().second;
    }
    bool add(Value v) {
        place(std::move(v));
        return true;
    }
    bool open(Kind kind) {
        if (stack_.size() == max_depth) {
            error = nesting_error();
            return false;
        }
        Value v;
        v.kind = kind;
        stack_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }
};

} // namespace

std::string nesting_error() {
    return fmt::format("document nested deeper than {} levels", max_depth);
}

std::expected<Value, std::string> parse(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        return std::unexpected("byte-order mark before the document");
    TreeBuilder builder;
    bool ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true,
                                        false);
    if (!ok)
        return std::unexpected(builder.error.empty() ? std::string("invalid JSON document")
                                                     : builder.error);
    // The parser takes a NUL byte for the end of its input, so a document followed by one and
    // anything at all would pass; no NUL can stand in a JSON text.
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        return std::unexpected(
            fmt::format("syntax error at byte {}: a NUL byte after the document", nul + 1));
    return std::move(builder.root);
}

const Value* find_last(const Value& object, std::string_view key) {
    const Value* found = nullptr;
    if (object.kind == Kind::object)
        for (const auto& [k, v] : object.members)
            if (k == key)
                found = &v;
    return found;
}

std::string_view describe(Kind kind) {
    switch (kind) {
    case Kind::null:
        return "null";
    case Kind::boolean:
        return "a boolean";
    case Kind::negative_integer:
        return "a signed integer";
    case Kind::unsigned_integer:
        return "an unsigned integer";
    case Kind::floating:
        return "a floating-point number";
    case Kind::string:
        return "a string";
    case Kind::array:
        return "a sequence";
    case Kind::object:
        return "a map";
    }
    return "a value";
}

Value make_string(std::string text) {
    Value v;
    v.kind = Kind::string;
    v.text = std::move(text);
    return v;
}

Value make_bool(bool b) {
    Value v;
    v.kind = Kind::boolean;
    v.boolean = b;
    return v;
}

Value make_unsigned(std::uint64_t n) {
    Value v;
    v.kind = Kind::unsigned_integer;
    v.unsigned_integer = n;
    v.floating = static_cast<double>(n);
    return v;
}

Value make_object(std::vector<Member> members) {
    Value v;
    v.kind = Kind::object;
    v.members = std::move(members);
    return v;
}

} // namespace veltrane::json

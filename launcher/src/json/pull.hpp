#pragma once
// A strict pull scanner over one whole JSON document, for reading records straight into their
// members without building a Value tree first (a 100,000-file manifest reads several times faster).
// It accepts only what `parse` accepts and knows no messages: when it stops (malformed input, a
// value it does not take, nesting deeper than it follows), the caller reads the document again
// through `parse`, whose verdict and message stand.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane::json {

class Pull {
  public:
    enum class Next { object, array, string, number, boolean, null, bad };

    // Nesting that the scanner follows itself. A deeper document is handed back to `parse`, the
    // one place that sets the limit on nesting and words its refusal.
    static constexpr std::size_t max_depth = 64;

    explicit Pull(std::string_view text);

    bool failed() const { return failed_; }
    // What the next value is, without taking it.
    Next peek();

    bool begin_object();
    // The next key of the open object; false at its end (taken) or on a fault. The key is valid
    // until the next call.
    bool next_key(std::string_view& key);
    bool begin_array();
    // Whether the open array has another item; false at its end (taken) or on a fault.
    bool next_item();

    bool string(std::string& out);
    bool unsigned_number(std::uint64_t& out); // plain digits within 0..2^64-1 only
    bool boolean(bool& out);
    bool null();
    bool skip_value();

    // Only white space after the document.
    bool finish();

  private:
    const char* p_;
    const char* end_;
    std::size_t depth_ = 0;
    std::uint64_t objects_ = 0; // bit d: the container at depth d + 1 is an object
    bool first_ = false;        // the open container has had no member or item yet
    bool failed_ = false;
    std::string key_;

    bool fail();
    void skip_space();
    bool literal(std::string_view word);
    bool take_string(std::string* out);
    bool take_number(bool* plain_unsigned, std::uint64_t* value);
    bool close();
    bool in_object() const;
    bool more(char bracket);
};

} // namespace veltrane::json

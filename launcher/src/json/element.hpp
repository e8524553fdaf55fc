#pragma once
// A value of the document that a Parser holds, read in place: the record reader walks a large
// document (a build manifest of a hundred thousand files) through these without building a Value
// tree first. Valid only while Parser::visit runs its callback. Numbers are as a Value holds them:
// plain digits are an unsigned integer, a negative whole number a negative integer, any other
// number (and -0) floating-point.

#include "json/kind.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace veltrane::json {

class Element {
  public:
    Kind kind() const;
    bool boolean() const;
    std::uint64_t unsigned_integer() const;
    std::int64_t negative_integer() const;
    double floating() const; // any number, as a Value's `floating`
    std::string_view text() const;
    std::size_t size() const; // the items of an array or the members of an object

  private:
    friend class Items;
    friend class Members;
    friend class Parser;
    alignas(8) std::array<std::byte, 16> raw_{};
};

// The items of an array in order.
class Items {
  public:
    explicit Items(const Element& array);
    bool next(Element& item);

  private:
    alignas(8) std::array<std::byte, 32> raw_{};
};

// The members of an object in document order, repeated keys kept.
class Members {
  public:
    explicit Members(const Element& object);
    bool next(std::string_view& key, Element& value);

  private:
    alignas(8) std::array<std::byte, 32> raw_{};
};

} // namespace veltrane::json

#include "context/link_rule.hpp"

#include <array>

namespace veltrane {
namespace {

bool is_word_character(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

// One pass over the target, so that a link of any length is checked in time and stack in
// proportion to it: a scheme prefix, a word character right after it, then at least one more
// character of any kind.
bool link_target_allowed(std::string_view target) {
    // A control character would let one target smuggle a second line to the handler.
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f)
            return false;
    static constexpr std::array<std::string_view, 4> schemes = {"mailto:", "tel:", "http://",
                                                                "https://"};
    for (std::string_view scheme : schemes)
        if (target.starts_with(scheme))
            return target.size() >= scheme.size() + 2 &&
                   is_word_character(static_cast<unsigned char>(target[scheme.size()]));
    return false;
}

} // namespace veltrane

#include "context/link_rule.hpp"

#include <regex>
#include <string>

namespace veltrane {

bool link_target_allowed(std::string_view target) {
    static const std::regex rule(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    // A control character would let one target smuggle a second line to the handler.
    for (unsigned char c : target)
        if (c < 0x20 || c == 0x7f)
            return false;
    std::string text(target);
    return std::regex_search(text, rule);
}

} // namespace veltrane

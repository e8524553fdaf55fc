#include "context/link_rule.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(LinkRule, AddressCheck) {
    const std::pair<const char*, bool> cases[] = {
        {"https://www.veltrane-storage.net/news", true},
        {"http://example.com", true},
        {"mailto:support@veltrane-storage.net", true},
        {"tel:0123456789", true},
        {"https://", false},
        {"https://a", false}, // nothing after the first word character
        {"https://ab", true},
        {"ftp://example.com", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"kess://localhost/", false},
        {"HTTPS://example.com", false},
        {"mailto:", false},
        {" https://example.com", false},
        {"https://example.com/\nsecond", false},
        {"", false},
    };
    for (const auto& [target, allowed] : cases)
        EXPECT_EQ(link_target_allowed(target), allowed) << target;
}

} // namespace
} // namespace veltrane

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
        {"tel:+4930", false}, // the first character after the scheme must be a word character
        {"tel:_1", true},
        {"https://\xc3\xa9t\xc3\xa9", false},
        {"https://a\xc3\xa9", true},
        {"mailto:a\x7f", false},
    };
    for (const auto& [target, allowed] : cases)
        EXPECT_EQ(link_target_allowed(target), allowed) << target;
}

// A link of a few megabytes is answered like a short one, in one pass and without deep recursion.
TEST(LinkRule, LongTargetsAreCheckedLikeShortOnes) {
    const std::size_t n = 4 << 20;
    EXPECT_TRUE(link_target_allowed("https://" + std::string(n, 'a')));
    EXPECT_TRUE(link_target_allowed("mailto:" + std::string(n, 'b')));
    EXPECT_TRUE(link_target_allowed("http://a" + std::string(n, '/')));
    EXPECT_FALSE(link_target_allowed("https://" + std::string(n, 'a') + "\n"));
    EXPECT_FALSE(link_target_allowed("ftp://" + std::string(n, 'a')));
}

} // namespace
} // namespace veltrane

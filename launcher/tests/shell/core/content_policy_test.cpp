#include "context/content_policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

const std::string h1 = "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='";
const std::string h2 = "'sha256-BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB='";

TEST(ContentPolicy, ConfiguredPolicyHasTheFourDirectivesInOrder) {
    EXPECT_EQ(configured_content_policy(),
              "default-src 'self'; img-src 'self' https://*.veltrane-storage.net data:; "
              "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
              "font-src 'self' https://fonts.gstatic.com");
}

TEST(ContentPolicy, Completion) {
    struct Case {
        std::string policy;
        std::vector<std::string> hashes;
        std::vector<std::string> extra;
        std::string expected;
    };
    const Case cases[] = {
        // The configured policy gains script-src with 'self' and both hashes, nothing else.
        {configured_content_policy(),
         {h1, h2},
         {},
         configured_content_policy() + "; script-src 'self' " + h1 + " " + h2},
        // An existing script-src keeps its place and its sources; 'self' is not repeated.
        {"script-src 'self' https://a.example; img-src data:",
         {h1},
         {},
         "script-src 'self' https://a.example " + h1 + "; img-src data:"},
        // No hashes: no script-src is made up.
        {"default-src 'self'", {}, {}, "default-src 'self'"},
        // Loose spacing and empty directives are normalised.
        {"  default-src   'self' ;; img-src data: ", {}, {}, "default-src 'self'; img-src data:"},
        // The shell's own additions come last and never override a configured directive.
        {"default-src 'self'",
         {h1},
         {"media-src 'self' blob:"},
         "default-src 'self'; script-src 'self' " + h1 + "; media-src 'self' blob:"},
        {"media-src 'none'", {}, {"media-src 'self' blob:"}, "media-src 'none'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(complete_content_policy(c.policy, c.hashes, c.extra), c.expected) << c.policy;
}

TEST(ContentPolicy, StyleSourcesStayUntouchedSoUnsafeInlineKeepsWorking) {
    auto completed = complete_content_policy(configured_content_policy(), std::vector{h1, h2});
    EXPECT_NE(completed.find("style-src 'self' 'unsafe-inline' https://fonts.googleapis.com;"),
              std::string::npos);
    EXPECT_EQ(completed.find("nonce"), std::string::npos);
}

} // namespace
} // namespace veltrane

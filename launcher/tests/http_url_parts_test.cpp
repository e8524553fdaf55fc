/*
 * Checks how `url_parts` splits a URL. It lowercases the scheme and host, removes dot segments,
 * keeps IPv6 brackets, keeps the raw path apart from its percent-decoded form, leaves the decoded
 * path empty when it would hold a NUL, and defaults the path to "/". It refuses text with no
 * scheme, empty text, or an embedded NUL.
 */
#include "http/url_parts.hpp"

#include <gtest/gtest.h>

namespace veltrane::http {
namespace {

struct PartsCase {
    std::string url;
    std::optional<std::string> host;
    std::string path;
    std::string decoded_path;
};

TEST(UrlParts, SplitsAsTheTransportReads) {
    const PartsCase cases[] = {
        {"HTTPS://CDN.Example.NET/a/./b/../c", "cdn.example.net", "/a/c", "/a/c"},
        {"http://[::1]:8080/x", "[::1]", "/x", "/x"},
        {"http://h/a/%2e%2e/b%20c", "h", "/a/%2e%2e/b%20c", "/a/../b c"},
        {"http://h/%00", "h", "/%00", ""}, // decodes to a NUL: no decoded path
        {"gopher://h", "h", "/", "/"},
    };
    for (const auto& c : cases) {
        auto parts = url_parts(c.url);
        ASSERT_TRUE(parts) << c.url;
        EXPECT_EQ(parts->host, c.host) << c.url;
        EXPECT_EQ(parts->path, c.path) << c.url;
        EXPECT_EQ(parts->decoded_path, c.decoded_path) << c.url;
    }
    for (const std::string& bad :
         {std::string("no scheme"), std::string(), std::string("http://h/a\0b", 12)})
        EXPECT_FALSE(url_parts(bad)) << bad;
}

} // namespace
} // namespace veltrane::http

/*
 * Checks how embedded page files are served: which file a request path resolves to, which headers
 * go with it, how byte ranges and percent-escapes are handled, and how the HTML policy header is
 * built. Every test calls serve_page_request with a PageFiles, a policy and an optional Range
 * value, then checks status, file, offset, length and headers.
 */
#include "context/app_context.hpp"
#include "context/content_policy.hpp"
#include "fixture_assets.hpp"
#include "shell/file_response.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <regex>

namespace veltrane::shell {
namespace {

// Built on first use and shared by every test; get returns nullptr for a path that is absent or
// whose stream cannot be decoded.
const PageFiles& fixture_files() {
    static const PageFiles files(fixture_page_assets());
    return files;
}

PolicySettings policy() {
    return {configured_content_policy(), {}};
}

// SHA-256 gives 32 bytes, which base64 turns into 44 characters (11 groups of 4, with one '=' of
// padding), so the zeroed 64-byte buffer leaves room for the NUL that EVP_EncodeBlock appends.
std::string digest_source(const std::string& bytes) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
    unsigned char b64[64] = {};
    EVP_EncodeBlock(b64, d, sizeof d);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'";
}

TEST(PageServing, FallbacksAndPolicyHeader) {
    struct Case {
        const char* request;
        const char* served;
        bool policy;
    };
    // Any path that names no file, even the empty one or one whose escapes decode to no file, is
    // served index.html. Escapes are decoded and ../ resolved before lookup, and only HTML carries
    // the policy header.
    const Case cases[] = {
        {"/", "/index.html", true},
        {"", "/index.html", true},
        {"/index.html", "/index.html", true},
        {"/settings", "/index.html", true},
        {"/settings/", "/index.html", true},
        {"/assets/style.css", "/assets/style.css", false},
        {"/assets/main.js", "/assets/main.js", false},
        {"/assets/%6Dain.js", "/assets/main.js", false},
        {"/assets/../index.html", "/index.html", true},
        {"/%ff%fe", "/index.html", true},
    };
    const auto& files = fixture_files();
    for (const auto& c : cases) {
        auto r = serve_page_request(files, policy(), c.request, std::nullopt);
        ASSERT_TRUE(r) << c.request;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(*r->file, *files.get(c.served)) << c.request;
        EXPECT_EQ(response_header(*r, "content-security-policy").has_value(), c.policy)
            << c.request;
        EXPECT_EQ(response_header(*r, "Content-Length"), std::to_string(r->file->size()));
    }
}

TEST(PageServing, HtmlPolicyIsTheConfiguredOnePlusScriptSourcesWithBothHashes) {
    auto r = serve_page_request(fixture_files(), policy(), "/", std::nullopt);
    ASSERT_TRUE(r);
    auto csp = response_header(*r, "Content-Security-Policy");
    ASSERT_TRUE(csp);
    // The chunk that the document does not load itself comes first, then the main script.
    std::string expected = configured_content_policy() + "; script-src 'self' " +
                           digest_source(*fixture_files().get("/assets/chunk.js")) + " " +
                           digest_source(*fixture_files().get("/assets/main.js"));
    EXPECT_EQ(*csp, expected);
    // Each hash source is 43 base64 characters plus one '=', and exactly two must appear, one per
    // script.
    std::regex hash("'sha256-[A-Za-z0-9+/]{43}='");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(csp->begin(), csp->end(), hash), std::sregex_iterator()),
        2);
}

TEST(PageServing, ContentTypes) {
    const std::pair<const char*, const char*> cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/assets/main.js", "text/javascript; charset=utf-8"},
        {"/assets/style.css", "text/css; charset=utf-8"},
        {"/assets/theme.mp3", "audio/mpeg"},
    };
    for (const auto& [path, type] : cases) {
        auto r = serve_page_request(fixture_files(), policy(), path, std::nullopt);
        ASSERT_TRUE(r);
        EXPECT_EQ(response_header(*r, "Content-Type"), type) << path;
    }
    EXPECT_EQ(content_type_for("/assets/x.woff2"), "font/woff2");
    EXPECT_EQ(content_type_for("/assets/x.unknown"), "application/octet-stream");
}

TEST(PageServing, ByteRanges) {
    const auto size = fixture_files().get("/assets/theme.mp3")->size();
    struct Case {
        const char* range;
        int status;
        std::size_t offset, length;
        const char* content_range; // nullptr: none
    };
    // For a 1000-byte file, full reads bytes 0-999/1000 and tail reads bytes 990-999/1000.
    const std::string full = "bytes 0-" + std::to_string(size - 1) + "/" + std::to_string(size);
    const std::string tail = "bytes " + std::to_string(size - 10) + "-" + std::to_string(size - 1) +
                             "/" + std::to_string(size);
    const std::string star = "bytes */" + std::to_string(size);
    const std::string past = "bytes=" + std::to_string(size) + "-";
    const Case cases[] = {
        {"bytes=0-", 206, 0, size, full.c_str()},
        {"bytes=0-99", 206, 0, 100, nullptr},
        {"bytes=-10", 206, size - 10, 10, tail.c_str()},
        {"bytes=0-99999999", 206, 0, size, full.c_str()},
        {past.c_str(), 416, 0, 0, star.c_str()},
        {"bytes=5-2", 200, 0, size, nullptr},     // malformed: the whole file
        {"bytes=0-1,5-6", 200, 0, size, nullptr}, // several ranges: the whole file
        {"items=0-1", 200, 0, size, nullptr},
    };
    for (const auto& c : cases) {
        auto r = serve_page_request(fixture_files(), policy(), "/assets/theme.mp3", c.range);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << c.range;
        EXPECT_EQ(r->offset, c.offset) << c.range;
        EXPECT_EQ(r->length, c.length) << c.range;
        // Content-Length follows the served slice, not the file: 100 for 0-99 and 0 for the 416
        // answer.
        EXPECT_EQ(response_header(*r, "Content-Length"), std::to_string(c.length)) << c.range;
        if (c.content_range) {
            EXPECT_EQ(response_header(*r, "Content-Range"), c.content_range) << c.range;
        }
    }
}

TEST(PageServing, UndecodableStreamCountsAsMissing) {
    static const unsigned char garbage[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
    static const unsigned char empty[] = {0x3f};
    EmbeddedAssets assets;
    assets.files.push_back({"/index.html", empty});
    assets.files.push_back({"/broken.js", garbage});
    PageFiles files(std::move(assets));
    // An undecodable stream counts as absent, so serving it falls back to index.html like any
    // unknown path.
    EXPECT_EQ(files.get("/broken.js"), nullptr);
    auto r = serve_page_request(files, policy(), "/broken.js", std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->file, ""); // the empty index.html
    EXPECT_TRUE(response_header(*r, "Content-Security-Policy"));

    EmbeddedAssets no_index;
    no_index.files.push_back({"/broken.js", garbage});
    PageFiles none(std::move(no_index));
    // With no index.html to fall back to, serve_page_request produces no response at all.
    EXPECT_FALSE(serve_page_request(none, policy(), "/", std::nullopt));
}

TEST(PageServing, PercentDecoding) {
    // Truncated or non-hex escapes stay literal, and escaped UTF-8 decodes byte for byte. An
    // escaped byte that is not valid UTF-8 is replaced by a three-byte sequence instead of being
    // passed through.
    EXPECT_EQ(percent_decode_path("/a%20b"), "/a b");
    EXPECT_EQ(percent_decode_path("/a%2"), "/a%2");
    EXPECT_EQ(percent_decode_path("/a%zz"), "/a%zz");
    EXPECT_EQ(percent_decode_path("/%C3%A9"), "/\xC3\xA9");
    EXPECT_EQ(percent_decode_path("/%ff"), "/\xEF\xBF\xBD");
}

} // namespace
} // namespace veltrane::shell

/*
 * Tests read_release_document, which turns a release document's text into an offer for the
 * platform "linux-x86_64" or into an error. Each case gives the text and either the expected
 * version text and package url, or a phrase that the error must contain. The cases cover where the
 * version and the url may come from, keys and entries that are skipped, and the faults that refuse
 * a document.
 */
#include "self_update/release_document.hpp"

#include <gtest/gtest.h>

namespace veltrane::self_update {
namespace {

struct DocumentCase {
    const char* name;
    const char* text;
    const char* version; // expected version text, or null when the document is refused
    // The package url when the document is read, otherwise a phrase of the error.
    const char* url_or_error;
};

// Parameterized over DocumentCase; each case is named after its `name` field.
class ReleaseDocumentText : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ReleaseDocumentText, ReadsOrRefuses) {
    const auto& c = GetParam();
    // The platform is fixed, so only the "linux-x86_64" entry decides the url.
    auto offer = read_release_document(c.text, "linux-x86_64");
    if (!c.version) {
        ASSERT_FALSE(offer.has_value()) << offer->version_text;
        // Searching for an empty phrase always matches at position 0, so a case with "" only
        // checks that the document is refused.
        EXPECT_NE(offer.error().find(c.url_or_error), std::string::npos) << offer.error();
        return;
    }
    ASSERT_TRUE(offer.has_value()) << offer.error();
    EXPECT_EQ(offer->version_text, c.version);
    // The url has to match exactly.
    EXPECT_EQ(offer->url, c.url_or_error);
}

// The cases show that a "name" of "v1.2.4" stands in for a missing version with the leading v
// dropped, that "version" wins when both are given, that url and signature may sit at the top
// level without "platforms", that unknown keys, null notes and entries of other platforms (even a
// bare 7) are not read, and that a missing or non-text version, a version of two parts, a platform
// or a key listed twice, a missing signature or url, or a bad pub_date refuse the document.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseDocumentText,
    ::testing::Values(
        DocumentCase{
            "Full",
            R"({"version":"1.2.4","notes":"n","pub_date":"2024-05-01T00:00:00Z","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"c2ln"},"linux-x86_64":{"url":"https://h/p","signature":"c2ln"}}})",
            "1.2.4", "https://h/p"},
        DocumentCase{
            "NameInPlaceOfVersion",
            R"({"name":"v1.2.4","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"c2ln"}}})",
            "1.2.4", "https://h/p"},
        DocumentCase{"VersionWinsOverName",
                     R"({"name":"9.9.9","version":"1.2.5","url":"https://h/t","signature":"c2ln"})",
                     "1.2.5", "https://h/t"},
        DocumentCase{
            "UnknownKeysAndNullNotes",
            R"({"version":"1.2.4","notes":null,"extra":[1,2],"url":"https://h/t","signature":"c2ln"})",
            "1.2.4", "https://h/t"},
        DocumentCase{
            "OtherPlatformsNotRead",
            R"({"version":"1.2.4","platforms":{"darwin-aarch64":7,"linux-x86_64":{"url":"https://h/p","signature":"c2ln"}}})",
            "1.2.4", "https://h/p"},
        DocumentCase{"NoVersion", R"({"url":"https://h/t","signature":"c2ln"})", nullptr,
                     "missing field `version`"},
        DocumentCase{"VersionNotText", R"({"version":124,"url":"u","signature":"s"})", nullptr,
                     "field `version`"},
        DocumentCase{"VersionNotSemantic", R"({"version":"1.2","url":"u","signature":"s"})",
                     nullptr, "invalid version"},
        DocumentCase{
            "NoPlatformEntry",
            R"({"version":"1.2.4","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
            nullptr, "no package for platform `linux-x86_64`"},
        DocumentCase{
            "PlatformTwice",
            R"({"version":"1.2.4","platforms":{"linux-x86_64":{"url":"a","signature":"s"},"linux-x86_64":{"url":"b","signature":"s"}}})",
            nullptr, "listed twice"},
        DocumentCase{"EntryWithoutSignature",
                     R"({"version":"1.2.4","platforms":{"linux-x86_64":{"url":"u"}}})", nullptr,
                     "missing field `signature`"},
        DocumentCase{"NoUrlAnywhere", R"({"version":"1.2.4","signature":"s"})", nullptr,
                     "missing field `url`"},
        DocumentCase{"BadDate",
                     R"({"version":"1.2.4","pub_date":"yesterday","url":"u","signature":"s"})",
                     nullptr, "RFC 3339"},
        DocumentCase{"RepeatedVersion",
                     R"({"version":"1.2.4","version":"1.2.5","url":"u","signature":"s"})", nullptr,
                     "duplicate field `version`"},
        DocumentCase{"NotAnObject", R"("1.2.4")", nullptr, "invalid type"},
        DocumentCase{"NotJson", "<html>", nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace veltrane::self_update

/*
 * Turns release document text into a ReleaseOffer for one platform. The text is first read into an
 * all-optional ReleaseDocument record, so that step only checks types. read_release_document then
 * applies the real rules: a version from `version` or `name`, an RFC 3339 `pub_date` when one is
 * present, and either the requested `platforms` entry (read with the stricter PlatformEntry
 * record) or the top-level `url` and `signature`. The first failure is returned as text, and no
 * partial offer is returned.
 */
#include "self_update/release_document.hpp"

#include "self_update/rfc3339.hpp"
#include "json/record.hpp"

#include <fmt/format.h>

namespace veltrane::self_update {
namespace {

// Every field accepts absence or null, because which fields are required depends on the document's
// shape, and that is only decided after reading.
struct ReleaseDocument {
    std::optional<std::string> version;
    std::optional<std::string> name;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    // Kept as a raw value; only the member for the requested platform key is read as a record, so
    // the entries of other platforms are never checked.
    std::optional<json::Value> platforms;
    std::optional<std::string> url;
    std::optional<std::string> signature;
};

struct PlatformEntry {
    std::string url;
    std::string signature;
};

const json::Record<ReleaseDocument>& release_document_record() {
    using json::field;
    constexpr auto opt = json::Presence::optional_or_null;
    static const json::Record<ReleaseDocument> r{
        "struct ReleaseDocument",
        {field("version", &ReleaseDocument::version, opt),
         field("name", &ReleaseDocument::name, opt), field("notes", &ReleaseDocument::notes, opt),
         field("pub_date", &ReleaseDocument::pub_date, opt),
         field("platforms", &ReleaseDocument::platforms, opt),
         field("url", &ReleaseDocument::url, opt),
         field("signature", &ReleaseDocument::signature, opt)}};
    return r;
}

const json::Record<PlatformEntry>& platform_entry_record() {
    using json::field;
    // Unlike the document record, these fields are given no optional presence and are plain
    // strings, so an entry must carry both.
    static const json::Record<PlatformEntry> r{
        "struct PlatformEntry",
        {field("url", &PlatformEntry::url), field("signature", &PlatformEntry::signature)}};
    return r;
}

// This platform's entry of the `platforms` object; a key given twice is refused.
std::expected<PlatformEntry, std::string> platform_entry(const json::Value& platforms,
                                                         std::string_view key) {
    if (platforms.kind != json::Kind::object)
        return std::unexpected(json::type_error(platforms, "an object of platforms"));
    const json::Value* found = nullptr;
    // The scan runs over all members instead of stopping at the first match, so a key repeated
    // later in the object is still caught.
    for (const auto& [name, value] : platforms.members) {
        if (name != key)
            continue;
        if (found)
            return std::unexpected(fmt::format("platform `{}` is listed twice", key));
        found = &value;
    }
    if (!found)
        return std::unexpected(fmt::format("the release has no package for platform `{}`", key));
    auto entry = json::read_record(*found, platform_entry_record());
    if (!entry)
        return std::unexpected(fmt::format("platform `{}`: {}", key, entry.error()));
    return entry;
}

} // namespace

std::expected<ReleaseOffer, std::string> read_release_document(std::string_view text,
                                                               std::string_view platform_key) {
    auto doc = json::read_record_text(text, release_document_record());
    if (!doc)
        return std::unexpected(doc.error());

    ReleaseOffer offer;
    // `version` wins when both fields are present; e.g. a document with only {"name":"v1.2.0"}
    // still yields version text "1.2.0".
    const auto& version = doc->version ? doc->version : doc->name;
    if (!version)
        return std::unexpected("missing field `version`");
    std::string_view v = *version;
    // Every leading 'v' is stripped, so "vv1.0.0" becomes "1.0.0"; version_text keeps this
    // stripped form for display.
    while (v.starts_with('v'))
        v.remove_prefix(1);
    auto parsed = parse_version(v);
    if (!parsed)
        return std::unexpected(parsed.error());
    offer.version = std::move(*parsed);
    offer.version_text = std::string(v);

    // An absent pub_date is accepted; only a present one must pass the format check.
    if (doc->pub_date && !is_rfc3339_date_time(*doc->pub_date))
        return std::unexpected(fmt::format(
            "field `pub_date`: \"{}\" is not an RFC 3339 date and time", *doc->pub_date));
    offer.pub_date = doc->pub_date;
    offer.notes = doc->notes;

    // When `platforms` is present, any top-level url and signature are ignored.
    if (doc->platforms) {
        auto entry = platform_entry(*doc->platforms, platform_key);
        if (!entry)
            return std::unexpected(entry.error());
        offer.url = std::move(entry->url);
        offer.signature = std::move(entry->signature);
    } else {
        if (!doc->url)
            return std::unexpected("missing field `url`");
        if (!doc->signature)
            return std::unexpected("missing field `signature`");
        offer.url = *doc->url;
        offer.signature = *doc->signature;
    }
    return offer;
}

} // namespace veltrane::self_update

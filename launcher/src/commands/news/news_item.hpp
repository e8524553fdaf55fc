#pragma once
// News entries: the items the page shows, and the game server's storage records they come from.

#include "json/record.hpp"
#include "json/write.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

struct NewsItem {
    std::string id;
    std::string title;
    std::string body; // Markdown
    std::string category;
    std::optional<std::string> image_url;
    std::string published_at; // compared as text
};

// What one item may hold, in bytes of UTF-8. The page lays out every text of every item it shows,
// so a stored item of megabytes would hold the window for minutes. The title and the body, which
// are read, are cut at a character's edge and end in "…" (U+2026) within their bound. The other
// texts are an identity, a category, an address and a date, which a cut would turn into other
// values: one longer than its bound counts as not given and takes its default, the object's key
// for the identity (that key itself cut to the bound).
inline constexpr std::size_t NEWS_ID_MAX_BYTES = 256;
inline constexpr std::size_t NEWS_TITLE_MAX_BYTES = 1024;
inline constexpr std::size_t NEWS_BODY_MAX_BYTES = std::size_t{64} * 1024;
inline constexpr std::size_t NEWS_CATEGORY_MAX_BYTES = 64;
// Room for any web address and a small inline (data:) image.
inline constexpr std::size_t NEWS_IMAGE_URL_MAX_BYTES = std::size_t{64} * 1024;
inline constexpr std::size_t NEWS_PUBLISHED_AT_MAX_BYTES = 64;
// So an item's texts together stay within this.
inline constexpr std::size_t NEWS_ITEM_MAX_BYTES =
    NEWS_ID_MAX_BYTES + NEWS_TITLE_MAX_BYTES + NEWS_BODY_MAX_BYTES + NEWS_CATEGORY_MAX_BYTES +
    NEWS_IMAGE_URL_MAX_BYTES + NEWS_PUBLISHED_AT_MAX_BYTES;

// `text` when it fits in `max_bytes`; otherwise its start, cut at a character's edge, and "…",
// together at most `max_bytes` long.
std::string cut_news_text(std::string_view text, std::size_t max_bytes);

json::Ordered news_item_to_ordered(const NewsItem& item);
json::Ordered news_list_to_ordered(const std::vector<NewsItem>& items);

struct StorageObject {
    std::string key;
    json::Value value; // any JSON value; a string holds the entry as JSON text
};

struct StorageResponse {
    std::optional<std::vector<StorageObject>> objects;
};

const json::Record<StorageObject>& record_of(std::type_identity<StorageObject>);
const json::Record<StorageResponse>& record_of(std::type_identity<StorageResponse>);
std::expected<StorageResponse, std::string> read_storage_response(std::string_view body);

// The item an object holds, within the bounds above; none when its value is a string that is not
// one JSON document.
std::optional<NewsItem> news_item_from_storage_object(const StorageObject& object);

} // namespace veltrane

/*
 * Reads the server's storage listing into news items and writes items as the JSON the page gets.
 * Each object's value, or the JSON text it holds, is read member by member. Only string members
 * count. The title and the body are cut to their bounds, while the other texts are dropped when
 * too long and take their defaults.
 */
#include "commands/news/news_item.hpp"

#include "commands/game_server/exact_list_form.hpp"
#include "text/utf8.hpp"

namespace veltrane {

std::string cut_news_text(std::string_view text, std::size_t max_bytes) {
    // The ellipsis is three bytes of UTF-8. With max_bytes 10 and a longer text, the result is a
    // prefix of at most 7 bytes plus the ellipsis.
    static constexpr std::string_view ellipsis = "\u2026";
    if (text.size() <= max_bytes)
        return std::string(text);
    // A bound under three bytes leaves no room for the ellipsis, so only the cut prefix is kept.
    if (max_bytes < ellipsis.size())
        return std::string(text::utf8_prefix(text, max_bytes));
    return std::string(text::utf8_prefix(text, max_bytes - ellipsis.size())) +
           std::string(ellipsis);
}

json::Ordered news_item_to_ordered(const NewsItem& item) {
    json::Ordered o = json::Ordered::object();
    o["id"] = item.id;
    o["title"] = item.title;
    o["body"] = item.body;
    o["category"] = item.category;
    // A missing image address is written as JSON null rather than left out.
    o["image_url"] = item.image_url ? json::Ordered(*item.image_url) : json::Ordered(nullptr);
    o["published_at"] = item.published_at;
    return o;
}

json::Ordered news_list_to_ordered(const std::vector<NewsItem>& items) {
    json::Ordered list = json::Ordered::array();
    for (const auto& item : items)
        list.push_back(news_item_to_ordered(item));
    return list;
}

const json::Record<StorageObject>& record_of(std::type_identity<StorageObject>) {
    static const json::Record<StorageObject> r{
        "struct StorageObject",
        {json::field("key", &StorageObject::key), json::field("value", &StorageObject::value)}};
    return r;
}

const json::Record<StorageResponse>& record_of(std::type_identity<StorageResponse>) {
    static const json::Record<StorageResponse> r{
        "struct StorageResponse",
        {json::field("objects", &StorageResponse::objects, json::Presence::optional_or_null)}};
    return r;
}

std::expected<StorageResponse, std::string> read_storage_response(std::string_view body) {
    return read_exact_record_text(body, record_of(std::type_identity<StorageResponse>{}));
}

namespace {

// Only a string member counts; anything else (or no member) takes the default.
const std::string* string_member(const json::Value& entry, std::string_view key) {
    const json::Value* v = json::find_last(entry, key);
    if (v && v->kind == json::Kind::string)
        return &v->text;
    return nullptr;
}

// A member that a cut would make wrong: one longer than `max_bytes` counts as not given.
std::optional<std::string> whole_member(const json::Value& entry, std::string_view key,
                                        std::size_t max_bytes) {
    const std::string* text = string_member(entry, key);
    // A member of exactly max_bytes is kept and one byte more drops it. For example, a 65-byte
    // category becomes "announcement".
    if (text && text->size() <= max_bytes)
        return *text;
    return std::nullopt;
}

// A member that is read: cut to `max_bytes` when longer.
std::optional<std::string> read_member(const json::Value& entry, std::string_view key,
                                       std::size_t max_bytes) {
    if (const std::string* text = string_member(entry, key))
        return cut_news_text(*text, max_bytes);
    return std::nullopt;
}

} // namespace

std::optional<NewsItem> news_item_from_storage_object(const StorageObject& object) {
    json::Value parsed;
    const json::Value* entry = &object.value;
    if (object.value.kind == json::Kind::string) {
        auto inner = json::parse(object.value.text); // once: a string inside stays a string
        // A string value that is not valid JSON gives no item, so server_news skips the object.
        if (!inner)
            return std::nullopt;
        parsed = std::move(*inner);
        entry = &parsed;
    }
    auto id = whole_member(*entry, "id", NEWS_ID_MAX_BYTES);
    // Defaults: empty title and body, category "announcement", no image address, and an empty
    // date, which sorts last.
    return NewsItem{
        id ? std::move(*id) : std::string(text::utf8_prefix(object.key, NEWS_ID_MAX_BYTES)),
        read_member(*entry, "title", NEWS_TITLE_MAX_BYTES).value_or(""),
        read_member(*entry, "body", NEWS_BODY_MAX_BYTES).value_or(""),
        whole_member(*entry, "category", NEWS_CATEGORY_MAX_BYTES).value_or("announcement"),
        whole_member(*entry, "image_url", NEWS_IMAGE_URL_MAX_BYTES),
        whole_member(*entry, "published_at", NEWS_PUBLISHED_AT_MAX_BYTES).value_or("")};
}

} // namespace veltrane

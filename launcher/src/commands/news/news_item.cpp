#include "commands/news/news_item.hpp"

#include "commands/game_server/exact_list_form.hpp"

namespace veltrane {

json::Ordered news_item_to_ordered(const NewsItem& item) {
    json::Ordered o = json::Ordered::object();
    o["id"] = item.id;
    o["title"] = item.title;
    o["body"] = item.body;
    o["category"] = item.category;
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
std::optional<std::string> string_member(const json::Value& entry, std::string_view key) {
    const json::Value* v = json::find_last(entry, key);
    if (v && v->kind == json::Kind::string)
        return v->text;
    return std::nullopt;
}

} // namespace

std::optional<NewsItem> news_item_from_storage_object(const StorageObject& object) {
    json::Value parsed;
    const json::Value* entry = &object.value;
    if (object.value.kind == json::Kind::string) {
        auto inner = json::parse(object.value.text); // once: a string inside stays a string
        if (!inner)
            return std::nullopt;
        parsed = std::move(*inner);
        entry = &parsed;
    }
    return NewsItem{string_member(*entry, "id").value_or(object.key),
                    string_member(*entry, "title").value_or(""),
                    string_member(*entry, "body").value_or(""),
                    string_member(*entry, "category").value_or("announcement"),
                    string_member(*entry, "image_url"),
                    string_member(*entry, "published_at").value_or("")};
}

} // namespace veltrane

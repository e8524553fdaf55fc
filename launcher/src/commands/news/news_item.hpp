#pragma once
// News entries: the items the page shows, and the game server's storage records they come from.

#include "json/record.hpp"
#include "json/write.hpp"

#include <optional>
#include <string>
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

// The item an object holds; none when its value is a string that is not one JSON document.
std::optional<NewsItem> news_item_from_storage_object(const StorageObject& object);

} // namespace veltrane

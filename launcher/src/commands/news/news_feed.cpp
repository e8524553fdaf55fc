/*
 * Asks the game server for the news listing and turns its storage objects into items, newest
 * first. When there is no client, or any step ends with nothing, the built-in items take the place
 * of the server's, so the caller always gets a list.
 */
#include "commands/news/news_feed.hpp"

#include "commands/game_server/game_server_requests.hpp"
#include "commands/news/builtin_news.hpp"
#include "commands/news/news_order.hpp"

#include <algorithm>

namespace veltrane {
namespace {

// The server's items in their final order; empty when there are none or the listing failed.
std::vector<NewsItem> server_news(const LauncherConfig& config, const ClientOrError& client,
                                  std::uint32_t limit, std::string_view access_token) {
    if (!client)
        return {};
    auto reply =
        exchange(*client, news_listing_request(config, limit, access_token), NEWS_REPLY_MAX_BYTES);
    // A failed exchange, a reply that did not succeed, or a body read with an error all end as no
    // items.
    if (!reply || !reply->succeeded() || reply->body_error)
        return {};
    auto listing = read_storage_response(reply->body);
    if (!listing || !listing->objects)
        return {};
    std::vector<NewsItem> items;
    // Objects that give no item are skipped, and the rest are then sorted.
    for (const auto& object : *listing->objects)
        if (auto item = news_item_from_storage_object(object))
            items.push_back(std::move(*item));
    sort_news_newest_first(items);
    return items;
}

} // namespace

std::uint32_t news_limit(std::optional<std::uint32_t> limit) {
    // For example: no limit gives 10, 0 gives 1, and 80 gives 50.
    return std::clamp(limit.value_or(NEWS_DEFAULT_LIMIT), std::uint32_t{1}, NEWS_MAX_LIMIT);
}

std::vector<NewsItem> fetch_news(const LauncherConfig& config, const ClientOrError& client,
                                 const Clock& clock, std::optional<std::uint32_t> limit,
                                 std::string_view access_token) {
    auto items = server_news(config, client, news_limit(limit), access_token);
    if (items.empty())
        return builtin_news(clock);
    return items;
}

} // namespace veltrane

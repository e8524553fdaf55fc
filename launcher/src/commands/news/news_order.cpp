#include "commands/news/news_order.hpp"

#include <algorithm>

namespace veltrane {

void sort_news_newest_first(std::vector<NewsItem>& items) {
    // std::string compares its bytes as unsigned values; a prefix is the smaller text.
    std::ranges::stable_sort(items, [](const NewsItem& a, const NewsItem& b) {
        return a.published_at > b.published_at;
    });
}

} // namespace veltrane

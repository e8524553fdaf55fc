#include "commands/news/news_order.hpp"

#include <algorithm>
#include <numeric>

namespace veltrane {

void sort_news_newest_first(std::vector<NewsItem>& items) {
    // Stable by position rather than through std::stable_sort, whose buffer in GCC 12's library is
    // a deprecated call that clang reports. std::string compares its bytes as unsigned values; a
    // prefix is the smaller text.
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::sort(order, [&items](std::size_t a, std::size_t b) {
        if (items[a].published_at != items[b].published_at)
            return items[a].published_at > items[b].published_at;
        return a < b;
    });
    std::vector<NewsItem> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

} // namespace veltrane

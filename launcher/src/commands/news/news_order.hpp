#pragma once
#include "commands/news/news_item.hpp"

#include <vector>

namespace veltrane {

// Newest first by `published_at` compared as byte strings; equal texts keep their order and an
// empty one comes last.
void sort_news_newest_first(std::vector<NewsItem>& items);

} // namespace veltrane

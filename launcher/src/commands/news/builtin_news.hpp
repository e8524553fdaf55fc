#pragma once
#include "commands/game_server/clock.hpp"
#include "commands/news/news_item.hpp"

#include <vector>

namespace veltrane {

// The two items shown when the server gives none: the playtest event (stamped now) and the
// welcome (stamped one day earlier). Each reads the clock for itself.
std::vector<NewsItem> builtin_news(const Clock& clock);

} // namespace veltrane

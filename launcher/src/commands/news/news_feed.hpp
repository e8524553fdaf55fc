#pragma once
// The news feed: the game server's `news` storage collection, newest first, or the built-in items
// when the server gives none or anything on the way fails. It never fails.

#include "commands/game_server/clock.hpp"
#include "commands/game_server/game_server_exchange.hpp"
#include "commands/news/news_item.hpp"
#include "config/launcher_config.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace veltrane {

inline constexpr std::uint32_t NEWS_DEFAULT_LIMIT = 10;
inline constexpr std::uint32_t NEWS_MAX_LIMIT = 50;
// The listing reply is read up to this size; a longer one counts as unreadable (the built-in items
// come). It leaves room for items far beyond what an item is kept to (news_item.hpp), which are
// cut, while a reply of any size cannot take the launcher's memory.
inline constexpr std::size_t NEWS_REPLY_MAX_BYTES = std::size_t{32} * 1024 * 1024;

// The limit sent to the server: the given one or the default, held within 1 to NEWS_MAX_LIMIT.
std::uint32_t news_limit(std::optional<std::uint32_t> limit);

// With a non-empty access token the listing is asked for as that session, otherwise with the
// server key.
std::vector<NewsItem> fetch_news(const LauncherConfig& config, const ClientOrError& client,
                                 const Clock& clock, std::optional<std::uint32_t> limit,
                                 std::string_view access_token = {});

} // namespace veltrane

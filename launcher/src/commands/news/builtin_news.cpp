#include "commands/news/builtin_news.hpp"

#include "commands/news/utc_timestamp.hpp"

#include <algorithm>

namespace veltrane {
namespace {

constexpr std::string_view playtest_body =
    "The very first Veltrane playtest goes live **Sunday, July 12 at 7:00 PM ET**.\n"
    "\n"
    "What you'll be flying:\n"
    "\n"
    "- **Three warships**: Corvette, Frigate, and Light Cruiser, all true 1:1 scale\n"
    "- **Real physics combat** above a full-size Earth, with laser turrets, shields, and hull "
    "destruction\n"
    "- **Multiplayer** on a live dedicated server. Fight, die, respawn, repeat.\n"
    "\n"
    "It's early, it's raw, and it's the real game. Your feedback shapes everything that comes "
    "next.";

constexpr std::string_view welcome_body =
    "The Veltrane launcher is online.\n"
    "\n"
    "Press **DEPLOY** to install the game, then **ENGAGE** when the playtest opens. Updates "
    "download automatically \u2014 just launch and fly.";

// The stamp `days_back` days before now. A clock set before 1970 has no such stamp; it is held
// at the epoch's first second, and so is a day back from within the first day of 1970.
std::string stamp(const Clock& clock, std::int64_t days_back) {
    std::int64_t seconds = unix_seconds(clock()) - days_back * 86400;
    return format_utc_timestamp(static_cast<std::uint64_t>(std::max<std::int64_t>(seconds, 0)));
}

} // namespace

std::vector<NewsItem> builtin_news(const Clock& clock) {
    std::vector<NewsItem> items;
    items.push_back(NewsItem{"first-playtest", "First Playtest: Sunday, July 12 at 7:00 PM Eastern",
                             std::string(playtest_body), "event", std::nullopt, stamp(clock, 0)});
    items.push_back(NewsItem{"welcome", "Welcome, Commander", std::string(welcome_body),
                             "announcement", std::nullopt, stamp(clock, 1)});
    return items;
}

} // namespace veltrane

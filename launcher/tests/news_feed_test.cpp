// The news feed: the server's storage listing, its items newest first, and the built-in items.

#include "commands/news/builtin_news.hpp"
#include "commands/news/news_feed.hpp"
#include "commands/news/news_order.hpp"
#include "commands/news/utc_timestamp.hpp"
#include "support/deep_json.hpp"
#include "support/fixed_clock.hpp"
#include "support/game_server_fixture.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::GameServerFixture;
using test::scripted;

constexpr std::int64_t t0 = 1'720'000'000; // 2024-07-03T09:46:40Z

struct StampCase {
    std::uint64_t seconds;
    const char* text;
};

class UtcTimestamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(UtcTimestamp, WritesTheCalendarDate) {
    EXPECT_EQ(format_utc_timestamp(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Dates, UtcTimestamp,
                         ::testing::Values(StampCase{0, "1970-01-01T00:00:00Z"},
                                           StampCase{86399, "1970-01-01T23:59:59Z"},
                                           StampCase{86400, "1970-01-02T00:00:00Z"},
                                           StampCase{951782400, "2000-02-29T00:00:00Z"},
                                           StampCase{951868800, "2000-03-01T00:00:00Z"},
                                           StampCase{4102444800, "2100-01-01T00:00:00Z"},
                                           StampCase{4107456000, "2100-02-28T00:00:00Z"},
                                           StampCase{4107542400, "2100-03-01T00:00:00Z"},
                                           StampCase{1720000000, "2024-07-03T09:46:40Z"},
                                           StampCase{253402300799, "9999-12-31T23:59:59Z"},
                                           StampCase{253402300800, "10000-01-01T00:00:00Z"}));

TEST(UtcTimestamp, AnswersAtOnceForTheLargestCount) {
    std::string text = format_utc_timestamp(UINT64_MAX);
    EXPECT_TRUE(text.ends_with("T07:00:15Z")) << text; // 2^64 - 1 = 15 s past 07:00 of its day
}

NewsItem item(const char* id, const char* published_at) {
    return NewsItem{id, "", "", "announcement", std::nullopt, published_at};
}

TEST(NewsOrder, NewestFirstKeepingTiesInServerOrder) {
    std::vector<NewsItem> items{item("A", "2024-01-02T00:00:00Z"), item("E", ""),
                                item("B", "2024-03-01T00:00:00Z"),
                                item("C", "2024-01-02T00:00:00Z"), item("D", "2024-01-02")};
    sort_news_newest_first(items);
    std::string order;
    for (const auto& i : items)
        order += i.id;
    EXPECT_EQ(order, "BACDE");
}

TEST(BuiltinNews, HoldsTheTwoFixedItems) {
    auto items = builtin_news(test::fixed_clock(t0, std::chrono::milliseconds(700)));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(json::write_compact(news_list_to_ordered(items)),
              R"([{"id":"first-playtest","title":"First Playtest: Sunday, July 12 at 7:00 PM )"
              R"(Eastern","body":"The very first Veltrane playtest goes live **Sunday, July 12 at )"
              R"(7:00 PM ET**.\n\nWhat you'll be flying:\n\n- **Three warships**: Corvette, )"
              R"(Frigate, and Light Cruiser, all true 1:1 scale\n- **Real physics combat** above )"
              R"(a full-size Earth, with laser turrets, shields, and hull destruction\n- )"
              R"(**Multiplayer** on a live dedicated server. Fight, die, respawn, repeat.\n\nIt's )"
              R"(early, it's raw, and it's the real game. Your feedback shapes everything that )"
              R"(comes next.","category":"event","image_url":null,)"
              R"("published_at":"2024-07-03T09:46:40Z"},)"
              R"({"id":"welcome","title":"Welcome, Commander","body":"The Veltrane launcher is )"
              R"(online.\n\nPress **DEPLOY** to install the game, then **ENGAGE** when the )"
              R"(playtest opens. Updates download automatically )"
              "\xE2\x80\x94"
              R"( just launch and fly.","category":"announcement","image_url":null,)"
              R"("published_at":"2024-07-02T09:46:40Z"}])");
}

TEST(BuiltinNews, EachItemReadsTheClockAndEarlyClocksStayAtTheEpoch) {
    std::int64_t reads = 0;
    auto ticking = [&reads] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(t0 + reads++));
    };
    auto items = builtin_news(ticking);
    EXPECT_EQ(items[0].published_at, "2024-07-03T09:46:40Z");
    EXPECT_EQ(items[1].published_at, "2024-07-02T09:46:41Z");

    auto early = builtin_news(test::fixed_clock(-5000));
    EXPECT_EQ(early[0].published_at, "1970-01-01T00:00:00Z");
    EXPECT_EQ(early[1].published_at, "1970-01-01T00:00:00Z");
    auto first_day = builtin_news(test::fixed_clock(3600));
    EXPECT_EQ(first_day[0].published_at, "1970-01-01T01:00:00Z");
    EXPECT_EQ(first_day[1].published_at, "1970-01-01T00:00:00Z");
}

struct LimitCase {
    std::optional<std::uint32_t> limit;
    const char* target;
};

class NewsLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(NewsLimit, IsClampedIntoOneToFifty) {
    GameServerFixture server;
    fetch_news(server.config(), http::make_client(), test::fixed_clock(t0), GetParam().limit);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, GetParam().target);
    EXPECT_EQ(requests[0].header("Authorization"), "Basic ZGVmYXVsdGtleTo=");
    EXPECT_FALSE(requests[0].header("Content-Type"));
}

INSTANTIATE_TEST_SUITE_P(Limits, NewsLimit,
                         ::testing::Values(LimitCase{std::nullopt, "/v2/storage/news?limit=10"},
                                           LimitCase{0, "/v2/storage/news?limit=1"},
                                           LimitCase{8, "/v2/storage/news?limit=8"},
                                           LimitCase{50, "/v2/storage/news?limit=50"},
                                           LimitCase{51, "/v2/storage/news?limit=50"},
                                           LimitCase{UINT32_MAX, "/v2/storage/news?limit=50"}));

struct FallbackCase {
    const char* name;
    int status;
    const char* body;
};

void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.name;
}

class NewsFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(NewsFallback, AnswersTheBuiltinItems) {
    GameServerFixture server;
    if (GetParam().status)
        server.script("GET", "/v2/storage/news", scripted(GetParam().status, GetParam().body));
    auto clock = test::fixed_clock(t0);
    testing::internal::CaptureStderr();
    auto items = fetch_news(server.config(), http::make_client(), clock, 8);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(json::write_compact(news_list_to_ordered(items)),
              json::write_compact(news_list_to_ordered(builtin_news(clock))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewsFallback,
    ::testing::Values(
        // The real server refuses the server key for storage listings.
        FallbackCase{"ServerKeyRefused", 0, ""},
        FallbackCase{"EmptyObjects", 200, R"({"objects":[]})"},
        FallbackCase{"NullObjects", 200, R"({"objects":null})"},
        FallbackCase{"NoObjects", 200, R"({"cursor":"x"})"},
        FallbackCase{"EmptyCollection", 200, "{}"},
        FallbackCase{"ServerError", 500, R"({"objects":[{"key":"k","value":{}}]})"},
        FallbackCase{"NotFound", 404, R"({"code":5,"message":"Not Found"})"},
        FallbackCase{"Html", 200, "<html><body>maintenance</body></html>"},
        FallbackCase{"ObjectWithoutKey", 200,
                     R"({"objects":[{"key":"a","value":{}},{"value":{}}]})"},
        FallbackCase{"ObjectWithoutValue", 200, R"({"objects":[{"key":"a"}]})"},
        FallbackCase{"KeyNotText", 200, R"({"objects":[{"key":1,"value":{}}]})"},
        FallbackCase{"ObjectsNotList", 200, R"({"objects":{}})"},
        FallbackCase{"ListFormOfTwo", 200, R"([[],[]])"},
        FallbackCase{"OnlyBrokenEntry", 200, R"({"objects":[{"key":"a","value":"{oops"}]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewsFallback, WhenTheServerCannotBeReached) {
    LauncherConfig nowhere;
    nowhere.nakama_url = "http://127.0.0.1:1";
    auto clock = test::fixed_clock(t0);
    EXPECT_EQ(fetch_news(nowhere, http::make_client(), clock, std::nullopt).size(), 2u);
    EXPECT_EQ(fetch_news(nowhere, std::unexpected("Failed to build HTTP client"), clock, 8)[0].id,
              "first-playtest");
}

TEST(ServerNews, AreListedForTheSignedInSession) {
    GameServerFixture server;
    server.add_account({"ace@example.com", "correct horse", "ace", "Ace Pilot", ""});
    auto [access, refresh] = server.sign_in("ace@example.com");
    server.add_news("k1",
                    R"({"id":"patch-2","title":"Patch 2","published_at":"2024-06-01T00:00:00Z"})");
    auto clock = test::fixed_clock(t0);

    auto items = fetch_news(server.config(), http::make_client(), clock, 8, access);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "patch-2");
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer " + access);

    // A token the server no longer takes falls back silently, as does no token at all.
    for (const std::string& token : {std::string("session-ended"), std::string()})
        EXPECT_EQ(fetch_news(server.config(), http::make_client(), clock, 8, token)[0].id,
                  "first-playtest")
            << token;
    EXPECT_EQ(server.requests()[2].header("Authorization"), "Basic ZGVmYXVsdGtleTo=");
}

std::vector<NewsItem> served(const std::string& body, bool dev_mode = false) {
    GameServerFixture server;
    server.script("GET", "/v2/storage/news", scripted(200, body));
    LauncherConfig config = server.config();
    config.dev_mode = dev_mode;
    return fetch_news(config, http::make_client(), test::fixed_clock(t0), 2);
}

TEST(ServerNews, ReadsEntriesFromTextAndFromObjects) {
    auto items = served(R"({"objects":[)"
                        R"({"collection":"news","key":"k1","value":"{\"id\":\"patch-1\",)"
                        R"(\"title\":\"Patch\",\"published_at\":\"2024-05-01T00:00:00Z\"}",)"
                        R"("version":"v","permission_read":2},)"
                        R"({"key":"k2","value":{"id":7,"title":"Direct","body":"**b**",)"
                        R"("category":null,"image_url":"","published_at":"2024-06-01T00:00:00Z"}},)"
                        R"({"key":"k3","value":"{broken"},)"
                        R"({"key":"k4","value":null},)"
                        R"(["k5",[1,2]],)"
                        R"({"key":"k6","value":"\"{\\\"id\\\":\\\"x\\\"}\""},)"
                        R"({"key":"k7","value":{"category":"event","image_url":"https://i/x.png"}})"
                        R"(],"cursor":"more"})",
                        true);
    ASSERT_EQ(items.size(), 6u); // more than the limit of 2 are kept; k3 dropped
    EXPECT_EQ(json::write_compact(news_list_to_ordered(items)),
              R"([{"id":"k2","title":"Direct","body":"**b**","category":"announcement",)"
              R"("image_url":"","published_at":"2024-06-01T00:00:00Z"},)"
              R"({"id":"patch-1","title":"Patch","body":"","category":"announcement",)"
              R"("image_url":null,"published_at":"2024-05-01T00:00:00Z"},)"
              R"({"id":"k4","title":"","body":"","category":"announcement","image_url":null,)"
              R"("published_at":""},)"
              R"({"id":"k5","title":"","body":"","category":"announcement","image_url":null,)"
              R"("published_at":""},)"
              R"({"id":"k6","title":"","body":"","category":"announcement","image_url":null,)"
              R"("published_at":""},)"
              R"({"id":"k7","title":"","body":"","category":"event",)"
              R"("image_url":"https://i/x.png","published_at":""}])");
}

// A listing may nest as deeply as the JSON reader allows; a deeper one is no listing, and the
// built-in items are shown.
TEST(ServerNews, ListingsDeeperThanTheLimitFallBack) {
    const std::string listing = R"({"objects":[{"key":"k1","value":{"title":"Deep"}}]})";
    auto at_limit = served(test::with_deep_member(listing, json::max_depth));
    ASSERT_EQ(at_limit.size(), 1u);
    EXPECT_EQ(at_limit[0].title, "Deep");
    for (const auto& body :
         {test::with_deep_member(listing, json::max_depth + 1), test::nested_arrays(100'000)}) {
        auto items = served(body);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0].id, "first-playtest");
    }
}

TEST(ServerNews, ListFormOfTheListing) {
    auto items = served(R"([[{"key":"only","value":{"title":"T"}}]])");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "only");
    EXPECT_EQ(items[0].title, "T");
}

} // namespace
} // namespace veltrane

// The news feed: the server's storage listing, its items newest first, and the built-in items.

#include "commands/news/builtin_news.hpp"
#include "commands/news/news_feed.hpp"
#include "commands/news/news_order.hpp"
#include "commands/news/utc_timestamp.hpp"
#include "support/deep_json.hpp"
#include "support/fixed_clock.hpp"
#include "support/game_server_fixture.hpp"
#include "text/utf8.hpp"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using test::GameServerFixture;
using test::scripted;

// Every fetch below uses a clock fixed at this instant, so the built-in items' dates are known.
constexpr std::int64_t t0 = 1'720'000'000; // 2024-07-03T09:46:40Z

struct StampCase {
    std::uint64_t seconds;
    const char* text;
};

class UtcTimestamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(UtcTimestamp, WritesTheCalendarDate) {
    EXPECT_EQ(format_utc_timestamp(GetParam().seconds), GetParam().text);
}

// The cases cross a day boundary and the leap day of 2000, a year divisible by 400. They also
// cover the Feb 28 to Mar 1 step of 2100, a century year without Feb 29. The last two are the
// final second of year 9999 and the first of year 10000, which is written with five digits rather
// than refused.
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

// The full unsigned range is accepted; only the time of day is compared.
TEST(UtcTimestamp, AnswersAtOnceForTheLargestCount) {
    std::string text = format_utc_timestamp(UINT64_MAX);
    EXPECT_TRUE(text.ends_with("T07:00:15Z")) << text; // 2^64 - 1 = 15 s past 07:00 of its day
}

// Builds an item carrying only an id and a stamp; the other fields are the same for all, so only
// the order can differ.
NewsItem item(const char* id, const char* published_at) {
    return NewsItem{id, "", "", "announcement", std::nullopt, published_at};
}

// B is newest. A and C share a stamp and keep their input order, so the sort is stable. The
// date-only D comes after them and the empty E last, which fits comparing the stamps as text,
// greatest first.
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

// With the clock 700 ms past t0, the first item's published_at is t0 with the milliseconds
// dropped, and the second is exactly one day earlier. Both have a null image_url, and members
// appear in the order id, title, body, category, image_url, published_at.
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
    // Advances one second on every read, so each stamp shows how many reads came before its item.
    auto ticking = [&reads] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(t0 + reads++));
    };
    auto items = builtin_news(ticking);
    EXPECT_EQ(items[0].published_at, "2024-07-03T09:46:40Z");
    // One read later (t0 + 1) minus one day of 86400 s gives 09:46:41 on the day before.
    EXPECT_EQ(items[1].published_at, "2024-07-02T09:46:41Z");

    // A clock before the epoch gives the epoch itself for both items rather than a negative date.
    auto early = builtin_news(test::fixed_clock(-5000));
    EXPECT_EQ(early[0].published_at, "1970-01-01T00:00:00Z");
    EXPECT_EQ(early[1].published_at, "1970-01-01T00:00:00Z");
    auto first_day = builtin_news(test::fixed_clock(3600));
    EXPECT_EQ(first_day[0].published_at, "1970-01-01T01:00:00Z");
    // 3600 - 86400 is negative, so the second item falls to the epoch while the first keeps 01:00.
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
    // Without a session token the request carries the server key's Basic header. As a body-less
    // GET it sends no Content-Type.
    EXPECT_EQ(requests[0].header("Authorization"), "Basic ZGVmYXVsdGtleTo=");
    EXPECT_FALSE(requests[0].header("Content-Type"));
}

// An absent limit becomes 10. 0 is raised to 1, and anything above 50, UINT32_MAX included, is
// lowered to 50.
INSTANTIATE_TEST_SUITE_P(Limits, NewsLimit,
                         ::testing::Values(LimitCase{std::nullopt, "/v2/storage/news?limit=10"},
                                           LimitCase{0, "/v2/storage/news?limit=1"},
                                           LimitCase{8, "/v2/storage/news?limit=8"},
                                           LimitCase{50, "/v2/storage/news?limit=50"},
                                           LimitCase{51, "/v2/storage/news?limit=50"},
                                           LimitCase{UINT32_MAX, "/v2/storage/news?limit=50"}));

// status 0 means the route is left unscripted, and the fixture's own answer is used.
struct FallbackCase {
    const char* name;
    int status;
    const char* body;
};

// Names each case by its name field in GoogleTest output instead of printing its bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.name;
}

class NewsFallback : public ::testing::TestWithParam<FallbackCase> {};

// Stderr must stay empty, since falling back is silent. The expected list is built from the same
// clock, so it must match item for item.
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

// Any non-200 status, non-JSON body or listing with no usable entry gives the built-in items. One
// entry lacking key or value rejects the whole listing, even beside a good entry. A two-element
// list form is refused too. An entry whose value is broken text is only dropped, so a listing of
// just that entry falls back for want of items.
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

// A request to port 1 on the local machine gets no answer, and a client that failed to build never
// sends one; both yield the built-in items.
TEST(NewsFallback, WhenTheServerCannotBeReached) {
    LauncherConfig nowhere;
    nowhere.nakama_url = "http://127.0.0.1:1";
    auto clock = test::fixed_clock(t0);
    EXPECT_EQ(fetch_news(nowhere, http::make_client(), clock, std::nullopt).size(), 2u);
    EXPECT_EQ(fetch_news(nowhere, std::unexpected("Failed to build HTTP client"), clock, 8)[0].id,
              "first-playtest");
}

// The access token from sign-in is sent as a Bearer header, and the stored entry comes back.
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
    // Requests are recorded in order; the third one carries the server key's Basic header again.
    EXPECT_EQ(server.requests()[2].header("Authorization"), "Basic ZGVmYXVsdGtleTo=");
}

// Scripts a single reply and fetches signed out with a limit of 2. As the results below show, the
// limit shapes only the request.
std::vector<NewsItem> served(const std::string& body, bool dev_mode = false) {
    GameServerFixture server;
    server.script("GET", "/v2/storage/news", scripted(200, body));
    LauncherConfig config = server.config();
    config.dev_mode = dev_mode;
    return fetch_news(config, http::make_client(), test::fixed_clock(t0), 2);
}

TEST(ServerNews, ReadsEntriesFromTextAndFromObjects) {
    // Per entry: k1's value is JSON text whose own id wins. k2's numeric id is not text, so the
    // key supplies it, a null category becomes announcement, and an empty image_url stays empty
    // rather than null. k4's null value, the list-form entry k5, and k6, whose text holds a JSON
    // string rather than an object, each give an item with only the key as id. k7 keeps its
    // category and image.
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
    // Newest first: k2 (June) before patch-1 (May), then the undated entries in server order.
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
    // The outer list has a single element, the list of storage objects. The entry's key becomes
    // the id, since the value has none.
    auto items = served(R"([[{"key":"only","value":{"title":"T"}}]])");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "only");
    EXPECT_EQ(items[0].title, "T");
}

// max_bytes bounds the whole result, ellipsis included.
struct CutCase {
    const char* name;
    std::string text;
    std::size_t max_bytes;
    std::string cut;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class NewsTextCut : public ::testing::TestWithParam<CutCase> {};

// The cut keeps whole characters: 2-, 3- and 4-byte sequences across the cut are left out whole.
TEST_P(NewsTextCut, EndsOnACharactersEdgeWithAnEllipsis) {
    std::string cut = cut_news_text(GetParam().text, GetParam().max_bytes);
    EXPECT_EQ(cut, GetParam().cut);
    // Besides the exact text, every result must fit the bound and remain valid UTF-8.
    EXPECT_LE(cut.size(), GetParam().max_bytes);
    EXPECT_TRUE(text::is_valid_utf8(cut));
}

// Three bytes in UTF-8, so a cut that adds it leaves max_bytes - 3 bytes for text.
const std::string ellipsis = "\u2026";

// Traced: "abcdef" at 5 leaves 2 bytes, giving "ab" plus the ellipsis. In TwoByteAcross those 2
// bytes would end inside the first two-byte character, so only "a" stays and the result is 4
// bytes. FourByteKept at 8 leaves 5 bytes, exactly "a" and one four-byte character. A bound of 2
// cannot hold the ellipsis, so the first character comes back alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsTextCut,
    ::testing::Values(CutCase{"Fits", "abc", 3, "abc"}, CutCase{"Empty", "", 0, ""},
                      CutCase{"Ascii", "abcdef", 5, "ab" + ellipsis},
                      CutCase{"TwoByteAcross", "a\u00e9\u00e9\u00e9", 5, "a" + ellipsis},
                      CutCase{"TwoByteKept", "ab\u00e9\u00e9", 5, "ab" + ellipsis},
                      CutCase{"ThreeByteAcross", "ab\u20ac\u20ac", 7, "ab" + ellipsis},
                      CutCase{"FourByteAcross", "a\U0001F680\U0001F680", 7, "a" + ellipsis},
                      CutCase{"FourByteKept", "a\U0001F680\U0001F680x", 8,
                              "a\U0001F680" + ellipsis},
                      CutCase{"NoRoomForTheEllipsis", "\u00e9\u00e9", 2, "\u00e9"}),
    [](const auto& info) { return std::string(info.param.name); });

// Appends whole pieces until the size reaches bytes, so the result can pass bytes by less than one
// piece. Three-byte pieces for 1,000,000 bytes give 333,334 pieces, or 1,000,002 bytes.
std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

// Round-trips the value through its text to get the type StorageObject holds. The conversion is
// dereferenced unchecked, so every entry given must convert.
NewsItem item_of(const json::Ordered& entry, std::string key = "k") {
    auto value = json::parse(entry.dump());
    EXPECT_TRUE(value.has_value());
    return *news_item_from_storage_object(StorageObject{std::move(key), std::move(*value)});
}

// Each text at its bound is kept whole; one byte more is cut (title, body) or counts as not given
// (the rest).
TEST(NewsItemBounds, EachFieldAtAndPastItsBound) {
    // Ties each JSON key to its bound and the NewsItem member it fills, so one loop checks all
    // five text fields.
    struct Field {
        const char* key;
        std::size_t max;
        std::string NewsItem::*text;
    };
    for (const Field& f :
         {Field{"id", NEWS_ID_MAX_BYTES, &NewsItem::id},
          Field{"title", NEWS_TITLE_MAX_BYTES, &NewsItem::title},
          Field{"body", NEWS_BODY_MAX_BYTES, &NewsItem::body},
          Field{"category", NEWS_CATEGORY_MAX_BYTES, &NewsItem::category},
          Field{"published_at", NEWS_PUBLISHED_AT_MAX_BYTES, &NewsItem::published_at}}) {
        std::string at = repeated("x", f.max);
        EXPECT_EQ(item_of({{f.key, at}}).*f.text, at) << f.key;
        std::string past = at + "y";
        std::string got = item_of({{f.key, past}}).*f.text;
        // Title and body are shortened with cut_news_text. Any other field past its bound is
        // discarded, giving the same value as an entry without that member.
        if (f.text == &NewsItem::title || f.text == &NewsItem::body)
            EXPECT_EQ(got, cut_news_text(past, f.max)) << f.key;
        else
            EXPECT_EQ(got, item_of(json::Ordered::object()).*f.text) << f.key;
    }
    // The 20-character prefix makes the URL exactly NEWS_IMAGE_URL_MAX_BYTES long; one byte more
    // and the image is dropped entirely.
    std::string url = "https://cdn.example/" + repeated("a", NEWS_IMAGE_URL_MAX_BYTES - 20);
    EXPECT_EQ(item_of({{"image_url", url}}).image_url, url);
    EXPECT_EQ(item_of({{"image_url", url + "b"}}).image_url, std::nullopt);
    // An identity taken from a key past the bound is the key's start.
    std::string key = repeated("\u00e9", NEWS_ID_MAX_BYTES + 1);
    EXPECT_EQ(item_of({{"id", 7}}, key).id, key.substr(0, NEWS_ID_MAX_BYTES));
}

// Through the fixture server: items with bodies of 1 MB and 10 MB (three-byte characters, so that
// a cut at the bound would split one) and a long title come back within an item's bound each,
// their start kept.
TEST(ServerNews, LargeItemsComeBackBounded) {
    GameServerFixture server;
    server.add_account({"ace@example.com", "correct horse", "ace", "Ace Pilot", ""});
    auto [access, refresh] = server.sign_in("ace@example.com");
    // With three-byte pieces, repeated gives 1,000,002 and 10,000,002 bytes here.
    const std::string mega = repeated("\u20ac", 1'000'000);
    const std::string ten_mega = repeated("\u20ac", 10'000'000);
    server.add_news("k1", json::Ordered{{"id", "one"},
                                        {"title", "One megabyte"},
                                        {"body", "# Start\n\n" + mega},
                                        {"published_at", "2024-06-02T00:00:00Z"}}
                              .dump());
    const std::string long_title = repeated("\u20ac", 2 * NEWS_TITLE_MAX_BYTES);
    server.add_news("k2", json::Ordered{{"id", "ten"},
                                        {"title", long_title},
                                        {"body", ten_mega},
                                        {"published_at", "2024-06-01T00:00:00Z"}}
                              .dump());

    // Signed in, so the stored entries are listed; newest first puts "one" (June 2) before "ten".
    auto items = fetch_news(server.config(), http::make_client(), test::fixed_clock(t0), 8, access);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "one");
    EXPECT_EQ(items[0].title, "One megabyte");
    EXPECT_TRUE(items[0].body.starts_with("# Start\n\n\u20ac\u20ac"));
    EXPECT_EQ(items[0].body, cut_news_text("# Start\n\n" + mega, NEWS_BODY_MAX_BYTES));
    EXPECT_EQ(items[1].title, cut_news_text(long_title, NEWS_TITLE_MAX_BYTES));
    EXPECT_EQ(items[1].body, cut_news_text(ten_mega, NEWS_BODY_MAX_BYTES));
    // Both bodies exceed the bound and are cut. Each must end with the ellipsis and stay valid
    // UTF-8 despite the three-byte characters.
    for (const auto& item : items) {
        EXPECT_TRUE(item.body.ends_with(ellipsis));
        EXPECT_LE(item.body.size(), NEWS_BODY_MAX_BYTES);
        EXPECT_TRUE(text::is_valid_utf8(item.body));
        EXPECT_TRUE(text::is_valid_utf8(item.title));
    }
    // The whole serialized two-item list stays within two items' bound.
    EXPECT_LE(json::write_compact(news_list_to_ordered(items)).size(), 2 * NEWS_ITEM_MAX_BYTES);
}

// A reply longer than the launcher reads is no listing: the built-in items come.
TEST(ServerNews, AReplyPastTheReadBoundFallsBack) {
    // The filler alone is exactly NEWS_REPLY_MAX_BYTES, so the JSON around it makes the reply
    // longer than the bound.
    std::string body = R"({"objects":[{"key":"k","value":{"body":")" +
                       repeated("x", NEWS_REPLY_MAX_BYTES) + R"("}}]})";
    auto items = served(body);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "first-playtest");
}

} // namespace
} // namespace veltrane

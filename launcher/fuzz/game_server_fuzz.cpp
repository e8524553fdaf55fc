// The game server's answers: sign-in sessions, the account, procedure replies and their payload,
// and the news storage listing down to the items the page is sent.

#include "commands/auth/nakama_records.hpp"
#include "commands/auth/password_reset.hpp"
#include "commands/news/news_item.hpp"
#include "commands/news/news_order.hpp"
#include "fuzz_input.hpp"
#include "text/utf8.hpp"
#include "json/write.hpp"

using namespace veltrane;

namespace {

// Reads a storage listing and passes each object to the news item reader; an object it turns down
// is skipped, not a finding. The accepted items are then sorted and written as the page would get
// them, so the sort and the writer see every shape of item the reader lets through.
void read_news(std::string_view text) {
    auto listing = read_storage_response(text);
    // An unreadable listing, or one without an objects list, leaves nothing to check.
    if (!listing || !listing->objects)
        return;
    std::vector<NewsItem> items;
    for (const StorageObject& object : *listing->objects)
        if (auto item = news_item_from_storage_object(object)) {
            // Every text within its bound, and a cut never leaves half a character.
            fuzz::require(item->id.size() <= NEWS_ID_MAX_BYTES &&
                              item->title.size() <= NEWS_TITLE_MAX_BYTES &&
                              item->body.size() <= NEWS_BODY_MAX_BYTES &&
                              item->category.size() <= NEWS_CATEGORY_MAX_BYTES &&
                              item->image_url.value_or("").size() <= NEWS_IMAGE_URL_MAX_BYTES &&
                              item->published_at.size() <= NEWS_PUBLISHED_AT_MAX_BYTES,
                          "a news item holds no text past its bound");
            // Only id, title and body are checked for whole UTF-8; the bounds above cover all six
            // texts.
            fuzz::require(text::is_valid_utf8(item->id) && text::is_valid_utf8(item->title) &&
                              text::is_valid_utf8(item->body),
                          "a news item's texts are whole UTF-8");
            items.push_back(std::move(*item));
        }
    // The sorted list is written out but compared with nothing, so here only a crash or a
    // sanitizer report counts.
    sort_news_newest_first(items);
    (void)json::write_compact(news_list_to_ordered(items));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // '0' to '3' pick the cases below, and '4' falls to the news listing; '5' picks 0 again (5 %
    // 5), and empty input reads as 0.
    auto [which, rest] = fuzz::choose(fuzz::text_of(data, size), 5);
    switch (which) {
    case 0:
        (void)read_auth_response(rest);
        break;
    case 1:
        // The user id and display name are taken only from an account that reads, so their
        // fallbacks for a missing user or name are exercised too.
        if (auto account = read_account(rest)) {
            (void)account_user_id(*account);
            (void)account_display_name(*account);
        }
        break;
    case 2:
        (void)read_rpc_response(rest);
        break;
    case 3:
        (void)reset_answer_outcome(rest);
        break;
    default:
        read_news(rest);
        break;
    }
    return 0;
}

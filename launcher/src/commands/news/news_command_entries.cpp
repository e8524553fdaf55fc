/*
 * Registers the fetch_news command. It reads an optional limit and an optional access token from
 * the page call and replies with the feed as an ordered JSON list.
 */
#include "commands/command_entries.hpp"
#include "commands/news/news_feed.hpp"
#include "dispatch/command_args.hpp"
#include "http/http_client.hpp"

namespace veltrane {

std::vector<CommandEntry> news_command_entries() {
    return {
        {"fetch_news", Runs::task,
         taking(
             [](std::optional<std::uint32_t> limit,
                const std::optional<std::string>& access_token) {
                 // A missing token becomes the empty text, which fetch_news takes as asking with
                 // the server key.
                 return reply_json(news_list_to_ordered(
                     fetch_news(launcher_config(), http::http_client(), system_clock(), limit,
                                access_token.value_or(""))));
             },
             optional_u32_arg("limit"), optional_text_arg("accessToken"))},
    };
}

} // namespace veltrane

#include "commands/news/news_command_entries.hpp"
#include "commands/news/news_feed.hpp"
#include "dispatch/command_args.hpp"
#include "http/http_client.hpp"

namespace veltrane {

std::vector<CommandEntry> news_command_entries() {
    return {
        {"fetch_news", Runs::task,
         [](const PageCall& call) -> CommandResult {
             auto limit = optional_u32(call, "limit");
             if (!limit)
                 return std::unexpected(limit.error());
             auto access_token = optional_text(call, "accessToken");
             if (!access_token)
                 return std::unexpected(access_token.error());
             return reply_json(news_list_to_ordered(
                 fetch_news(launcher_config(), http::http_client(), system_clock(), *limit,
                            access_token->value_or(""))));
         }},
    };
}

} // namespace veltrane

#pragma once
// A launcher command as the dispatcher sees it: name, where it runs, and the body that reads the
// arguments, runs the command and writes its reply; and the helpers that write replies.

#include "dispatch/page_call.hpp"
#include "runtime/tasks.hpp"
#include "json/write.hpp"

#include <functional>
#include <string_view>

namespace veltrane {

enum class Runs { task, in_place };

struct CommandEntry {
    std::string_view name;
    Runs runs;
    std::function<CommandResult(const PageCall&)> run;
    // The runtime's lane of a task: quick only for a command that ends in bounded time without
    // the network, so that the page's polls never wait behind slow calls.
    runtime::Lane lane = runtime::Lane::slow;
};

CommandResult reply_null();
CommandResult reply_text(const std::string& text);
CommandResult reply_json(const json::Ordered& value);

// Turns a command body's value into a reply: `to_json` for the value, `null` for void.
template <class T, class ToJson>
CommandResult reply_from(std::expected<T, std::string> result, ToJson to_json) {
    if (!result)
        return std::unexpected(std::move(result.error()));
    return reply_json(to_json(*result));
}
inline CommandResult reply_from(std::expected<void, std::string> result) {
    if (!result)
        return std::unexpected(std::move(result.error()));
    return reply_null();
}

} // namespace veltrane

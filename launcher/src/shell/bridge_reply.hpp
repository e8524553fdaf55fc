#pragma once
// Answers of page calls: the ReplySink over a WebKit script-message reply, and reply helpers.

#include "dispatch/page_call.hpp"
#include "json/write.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace veltrane::shell {

// A sink that may be called from any thread, at most once counts; the answer reaches the page on
// the main thread as {"ok": value} or {"error": text}. A call whose sinks all go away unanswered
// is settled with a failure text.
ReplySink make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context);

// The envelope text the page's bridge reads.
std::string reply_envelope(const CommandResult& result);

CommandResult reply_value(const json::Ordered& value);
CommandResult reply_none();
CommandResult not_supported(std::string_view key);

} // namespace veltrane::shell

#pragma once
// Answers of page calls: the ReplySink over the web view's reply to one message, and the envelope
// text the page's bridge reads.

#include "dispatch/page_call.hpp"
#include "shell/page_view.hpp"

#include <functional>
#include <string>

namespace veltrane::shell {

// Hands the envelope text to the web view's reply of one message; called on the main thread, and
// let go of there.
using SendEnvelope = std::function<void(const std::string& envelope)>;

// A sink that may be called from any thread, at most once counts; the answer reaches the page on
// the main thread as {"ok": value} or {"error": text}. A call whose sinks all go away unanswered
// is settled with a failure text.
ReplySink make_page_reply(RunOnMain run_on_main, SendEnvelope send);

// The envelope text the page's bridge reads.
std::string reply_envelope(const CommandResult& result);

} // namespace veltrane::shell

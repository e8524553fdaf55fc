/*
 * Builds reply sinks that all share one PendingReply. The first sink call claims it and sends the
 * envelope on the main thread, and later calls are ignored. When the last copy goes away
 * unanswered, a failure envelope is sent instead.
 */
#include "shell/bridge_reply.hpp"

#include "json/write.hpp"

#include <atomic>
#include <memory>

namespace veltrane::shell {
namespace {

class PendingReply {
  public:
    PendingReply(RunOnMain run_on_main, SendEnvelope send)
        : run_on_main_(std::move(run_on_main)), send_(std::move(send)) {}

    // The web view's reply goes on the main thread, answered or not.
    ~PendingReply() {
        // The answered flag is read on whichever thread drops the last sink copy, and send is
        // moved into the main-thread task.
        run_on_main_([send = std::move(send_), answered = answered_.load()] {
            if (!answered)
                send(reply_envelope(
                    std::unexpected(std::string("the call ended without an answer"))));
        });
    }

    // True for the first answer only.
    bool claim() { return !answered_.exchange(true); }

    void deliver(const CommandResult& result) { send_(reply_envelope(result)); }
    const RunOnMain& on_main() const { return run_on_main_; }

  private:
    RunOnMain run_on_main_;
    SendEnvelope send_;
    std::atomic<bool> answered_{false};
};

} // namespace

std::string reply_envelope(const CommandResult& result) {
    // A success value is already JSON text and is spliced in as it is; only the error text goes
    // through the JSON writer for escaping.
    if (result)
        return "{\"ok\":" + *result + "}";
    json::Ordered e = json::Ordered::object();
    e["error"] = result.error();
    return json::write_compact(e);
}

ReplySink make_page_reply(RunOnMain run_on_main, SendEnvelope send) {
    auto pending = std::make_shared<PendingReply>(std::move(run_on_main), std::move(send));
    return [pending](CommandResult result) {
        if (!pending->claim())
            return;
        pending->on_main()([pending, result = std::move(result)] { pending->deliver(result); });
    };
}

} // namespace veltrane::shell

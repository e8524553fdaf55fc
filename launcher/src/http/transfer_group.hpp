#pragma once
// Streamed requests run side by side on the one thread that drives the group: at most `limit` at
// once, each with its own head and body handlers and an end handler that learns what became of
// it, in the order the transfers end. A caller that keeps every transfer in one group spends no
// thread on a transfer waiting for its turn.

#include "http/http_client.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace veltrane::http {

using TransferId = std::uint64_t;

// The final status, or why the transfer failed (as `send_streamed` answers).
using TransferEnd = std::function<void(std::expected<long, Failure>)>;

struct StartFailure {
    std::string message;
    bool internal = false; // the group could not take the transfer (not the request's fault)
};

class TransferGroup {
  public:
    // `limit` transfers at once (at least one), each handed its body in pieces of at most
    // `piece_bytes` (0: the transport's default).
    static std::expected<TransferGroup, std::string> create(std::size_t limit,
                                                            std::size_t piece_bytes = 0);
    TransferGroup(TransferGroup&&) noexcept;
    TransferGroup& operator=(TransferGroup&&) noexcept;
    // Stops whatever still runs; no end handler is called.
    ~TransferGroup();

    bool has_room() const;
    std::size_t running() const;

    // Starts a request, unless the group is full. Its handlers and `on_end` run inside `perform`.
    std::expected<TransferId, StartFailure> add(const Client& client, const Request& request,
                                                StreamHandlers handlers, TransferEnd on_end);
    // Stops a transfer without calling its end handler; an id that has ended changes nothing.
    // Not from a head or body handler (they stop their own transfer by returning false).
    void remove(TransferId id);

    // Moves every transfer on as far as it goes without waiting: the handlers of what arrived,
    // then the end handler of each transfer that ended. An end handler may add and remove.
    void perform();
    // Waits until a transfer has something to do, `wake` is called or `limit` has passed.
    void wait(std::chrono::milliseconds limit);
    // From any thread while the group lives: ends the current or the next `wait` early.
    void wake();

    struct State;

  private:
    explicit TransferGroup(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace veltrane::http

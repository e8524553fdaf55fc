/*
 * Runs several Transfers at once on one libcurl multi handle, keyed by increasing ids in an
 * ordered map whose entries own each transfer and its end handler. `add` prepares a transfer and
 * attaches its easy handle; `perform` drives the multi handle and, for each finished easy handle,
 * detaches it, takes its entry out of the map and calls the end handler with the transfer's
 * outcome. `wait` and `wake` block on the multi handle's poll and interrupt it. The destructor
 * detaches the remaining handles without calling any end handler.
 */
#include "http/transfer_group.hpp"

#include "http/transfer.hpp"

#include <curl/curl.h>
#include <map>

namespace veltrane::http {

struct TransferGroup::State {
    struct Entry {
        Transfer transfer;
        TransferEnd on_end;
    };
    CURLM* multi = nullptr;
    std::size_t limit = 1;
    std::size_t piece_bytes = 0;
    TransferId next_id = 1;
    std::map<TransferId, Entry> entries;

    // Each easy handle is taken off the multi handle, its Transfer is destroyed with `clear`, and
    // only then is the multi handle cleaned up.
    ~State() {
        for (auto& [id, entry] : entries)
            curl_multi_remove_handle(multi, entry.transfer.handle());
        entries.clear(); // the easy handles go before the multi handle
        if (multi)
            curl_multi_cleanup(multi);
    }
};

std::expected<TransferGroup, std::string> TransferGroup::create(std::size_t limit,
                                                                std::size_t piece_bytes) {
    auto state = std::make_unique<State>();
    state->multi = curl_multi_init();
    if (!state->multi)
        return std::unexpected("cannot create a transfer group");
    // A limit of 0 becomes 1, so the group can ever have room.
    state->limit = limit == 0 ? 1 : limit;
    state->piece_bytes = piece_bytes;
    return TransferGroup(std::move(state));
}

TransferGroup::TransferGroup(std::unique_ptr<State> state) : state_(std::move(state)) {}
TransferGroup::TransferGroup(TransferGroup&&) noexcept = default;
TransferGroup& TransferGroup::operator=(TransferGroup&&) noexcept = default;
TransferGroup::~TransferGroup() = default;

bool TransferGroup::has_room() const {
    return state_->entries.size() < state_->limit;
}

std::size_t TransferGroup::running() const {
    return state_->entries.size();
}

std::expected<TransferId, StartFailure> TransferGroup::add(const Client& client,
                                                           const Request& request,
                                                           StreamHandlers handlers,
                                                           TransferEnd on_end) {
    State& s = *state_;
    if (!has_room())
        return std::unexpected(StartFailure{"too many transfers at once", true});
    auto transfer = prepare(client, request, std::move(handlers));
    if (!transfer)
        return std::unexpected(StartFailure{transfer.error(), false});
    CURL* h = transfer->handle();
    // Caps how many bytes each write callback hands the body handler.
    if (s.piece_bytes > 0)
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(s.piece_bytes));
    if (curl_multi_add_handle(s.multi, h) != CURLM_OK)
        return std::unexpected(StartFailure{"cannot start the transfer", true});
    // Ids start at 1 and are never reused, so `remove` with the id of an ended transfer finds
    // nothing.
    TransferId id = s.next_id++;
    s.entries.emplace(id, State::Entry{std::move(*transfer), std::move(on_end)});
    return id;
}

void TransferGroup::remove(TransferId id) {
    State& s = *state_;
    auto it = s.entries.find(id);
    if (it == s.entries.end())
        return;
    curl_multi_remove_handle(s.multi, it->second.transfer.handle());
    s.entries.erase(it);
}

void TransferGroup::perform() {
    State& s = *state_;
    int running = 0;
    curl_multi_perform(s.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(s.multi, &left)) {
        // Only completion messages are handled; any other kind is skipped.
        if (msg->msg != CURLMSG_DONE)
            continue;
        CURL* handle = msg->easy_handle;
        CURLcode code = msg->data.result; // `msg` ends with the removal below
        // The map is keyed by id, so the finished handle is found by a linear scan.
        auto it = s.entries.begin();
        while (it != s.entries.end() && it->second.transfer.handle() != handle)
            ++it;
        // Detached even when no entry owns it, so the multi handle never keeps a finished
        // transfer.
        curl_multi_remove_handle(s.multi, handle);
        if (it == s.entries.end())
            continue;
        // Out of the group before its end handler runs: the handler sees the room it left.
        auto node = s.entries.extract(it);
        State::Entry& entry = node.mapped();
        // The node owns the entry until the end of this iteration, so the Transfer and its handle
        // are freed after the end handler returns.
        auto outcome = entry.transfer.outcome(code);
        if (entry.on_end)
            entry.on_end(std::move(outcome));
    }
}

void TransferGroup::wait(std::chrono::milliseconds limit) {
    curl_multi_poll(state_->multi, nullptr, 0, static_cast<int>(limit.count()), nullptr);
}

void TransferGroup::wake() {
    curl_multi_wakeup(state_->multi);
}

} // namespace veltrane::http

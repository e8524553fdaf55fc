#include "commands/updates/download/download_engine.hpp"

#include "commands/install_folder/owned_folders.hpp"
#include "commands/updates/cdn_get.hpp"
#include "commands/updates/download/file_sink.hpp"
#include "http/transfer_group.hpp"
#include "http/url_parts.hpp"
#include "platform/files.hpp"
#include "text/http_status.hpp"
#include "text/path_text.hpp"
#include "text/percent_encoding.hpp"

#include <chrono>
#include <condition_variable>
#include <fmt/format.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace veltrane {

namespace fs = std::filesystem;

std::string download_address(const DownloadJob& job) {
    return fmt::format("{}/{}", job.base_url, text::percent_encode_path(job.file.download_url));
}

std::expected<void, std::string> check_download_addresses(const std::vector<DownloadJob>& jobs) {
    for (const auto& job : jobs)
        if (auto ok = http::check_request_url(download_address(job)); !ok)
            return std::unexpected(
                fmt::format("Download error for {}: {}", job.file.path, ok.error()));
    return {};
}

fs::path download_destination(const DownloadJob& job) {
    return job.staging_dir / path_from_text(job.file.path);
}

fs::path download_temp_path(const DownloadJob& job) {
    auto destination = download_destination(job);
    auto name = destination.filename();
    name += std::string(download_temp_suffix);
    return destination.parent_path() / name;
}

namespace {

// Bytes received and not yet written, across the run's files: enough to keep every writer busy
// while the transfers go on, small beside the memory figure the launcher keeps to.
constexpr std::size_t sink_budget_bytes = 32u << 20;
// The pieces a body arrives in: large ones mean fewer calls per byte on the transfer thread.
constexpr std::size_t body_piece_bytes = 128u << 10;
// A body goes to its sink in pieces of about this size: over loopback the socket hands libcurl
// some 16 KiB at a time, and a hand-over (a lock, a wake-up of a writer, a write) for each of
// those costs more than hashing them. Larger pieces than this were slower again: a piece should
// still be in the core's cache when it is written after being hashed. A piece waits no longer
// than `hand_off_after` for more, so a slow body still moves on as it arrives.
constexpr std::size_t hand_off_bytes = 128u << 10;
constexpr auto hand_off_after = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

struct JobFailure {
    bool fault = false; // an internal fault, not a failure of the file itself
    std::string message;
};
using JobOutcome = std::expected<std::string, JobFailure>; // the digest of the final bytes

JobOutcome failed(std::string message) {
    return std::unexpected(JobFailure{false, std::move(message)});
}

bool is_zstd(const ManifestFile& file) {
    return file.download_url.size() >= 4 &&
           std::string_view(file.download_url).substr(file.download_url.size() - 4) == ".zst";
}

// One file on the wire: from its request until its whole body has gone to its sink.
struct Transfer {
    std::size_t index = 0;
    const DownloadJob* job = nullptr;
    http::TransferId id = 0;
    std::function<std::shared_ptr<FileSink>()> open_sink;
    std::shared_ptr<FileSink> sink;
    SinkBudget* budget = nullptr;
    std::string gathered; // body bytes not yet handed to the sink
    std::uint64_t received = 0;
    Clock::time_point gathered_since;
    std::optional<std::string> failure; // set by the handlers when they stop the transfer

    const std::string& name() const { return job->file.path; }

    bool take_head(const http::ResponseHead& head) {
        if (head.status < 200 || head.status > 299) {
            failure = fmt::format("Download failed for {} (HTTP {})", name(),
                                  text::status_text(head.status));
            return false; // the body is not read
        }
        // The manifest says how long the body is: a longer one is refused before it comes.
        const auto limit = job->file.compressed_size;
        if (head.content_length && *head.content_length > limit) {
            failure = fmt::format("Download failed for {}: the server announces {} bytes, the "
                                  "manifest {}",
                                  name(), *head.content_length, limit);
            return false;
        }
        sink = open_sink();
        return true;
    }

    bool take_chunk(std::string_view chunk) {
        if (auto f = sink->failure()) {
            failure = std::move(*f);
            return false;
        }
        // A body without an announced length (or a server that sends more than it announced)
        // stops at the first byte past the manifest's length: nothing past it is kept or counted.
        if (chunk.size() > job->file.compressed_size - received) {
            failure = fmt::format("Stream error for {}: the body is longer than the manifest's "
                                  "{} bytes",
                                  name(), job->file.compressed_size);
            return false;
        }
        received += chunk.size();
        if (gathered.empty()) {
            gathered = budget->spare_piece();
            gathered_since = Clock::now();
        }
        gathered.append(chunk);
        if (gathered.size() >= hand_off_bytes)
            hand_off();
        return true;
    }

    void hand_off() {
        if (gathered.empty())
            return;
        budget->wait_for_room(); // the writers are behind: the network waits, memory stays flat
        sink->push(std::exchange(gathered, {}));
    }

    // When the piece gathered so far is due, if there is one.
    std::optional<Clock::time_point> due() const {
        if (gathered.empty())
            return std::nullopt;
        return gathered_since + hand_off_after;
    }
};

class Engine {
  public:
    Engine(const http::Client& client, const std::vector<DownloadJob>& jobs,
           DownloadCounters& counters, std::size_t parallel)
        : client_(client), jobs_(jobs), counters_(counters),
          parallel_(parallel == 0 ? 1 : parallel), results_(jobs.size()), cutoff_(jobs.size()),
          budget_(sink_budget_bytes, hand_off_bytes + body_piece_bytes),
          group_(http::TransferGroup::create(parallel_, body_piece_bytes)) {}

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Every job's digest, or the first failure in job order.
    std::expected<std::vector<std::string>, JobFailure> run() {
        if (!group_)
            return std::unexpected(JobFailure{true, group_.error()});
        std::optional<JobFailure> first;
        for (;;) {
            collect_finished();
            while (resolved_ < jobs_.size() && results_[resolved_] && *results_[resolved_])
                ++resolved_;
            if (resolved_ == jobs_.size())
                break;
            if (results_[resolved_]) {
                first = results_[resolved_]->error();
                break;
            }
            start_more();
            settled_ = false;
            group_->perform();
            auto wait = hand_off_due();
            if (settled_ || has_finished())
                continue;
            group_->wait(wait);
        }
        stop_everything();
        if (first)
            return std::unexpected(*first);
        std::vector<std::string> digests;
        digests.reserve(results_.size());
        for (auto& r : results_)
            digests.push_back(std::move(**r));
        return digests;
    }

  private:
    const http::Client& client_;
    const std::vector<DownloadJob>& jobs_;
    DownloadCounters& counters_;
    std::size_t parallel_;
    std::vector<std::optional<JobOutcome>> results_;
    std::size_t next_ = 0;     // the next job to start
    std::size_t resolved_ = 0; // every job before it succeeded
    std::size_t cutoff_;       // the earliest failed job; later ones are not worth finishing
    std::size_t live_ = 0;     // jobs started whose file is not yet done: the writers at work
    bool settled_ = false;     // a job ended since the last look
    std::map<std::size_t, std::unique_ptr<Transfer>> transfers_;
    std::map<std::size_t, std::shared_ptr<FileSink>> sinks_; // whose report has not come in
    SinkBudget budget_;
    DecoderShelf decoders_; // outlives the sinks: stop_everything waits for their reports

    // Reports of the sinks, from the blocking pool.
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::pair<std::size_t, FileSink::Outcome>> finished_;
    std::size_t outstanding_ = 0; // sinks that have not reported
    // Declared last: it goes first, while the transfers its handlers point to still live.
    std::expected<http::TransferGroup, std::string> group_;

    // Hands over the pieces that are due; how long the next wait may last.
    std::chrono::milliseconds hand_off_due() {
        auto now = Clock::now();
        auto next = now + std::chrono::milliseconds(1000);
        for (auto& [index, t] : transfers_) {
            auto due = t->due();
            if (due && *due <= now) {
                t->hand_off();
                continue;
            }
            if (due && *due < next)
                next = *due;
        }
        return std::chrono::ceil<std::chrono::milliseconds>(next - now);
    }

    void settle(std::size_t index, JobOutcome outcome) {
        if (results_[index])
            return; // the first word on a job stands
        settled_ = true;
        bool failure = !outcome;
        results_[index] = std::move(outcome);
        if (failure && index < cutoff_) {
            cutoff_ = index;
            cancel_after(index);
        }
    }

    // A transfer ends when its body has gone to its sink; the sink may still be writing, and
    // another transfer takes the place meanwhile. The writers are bounded too (twice the
    // transfers), so a slow disk holds the network back rather than filling memory.
    void start_more() {
        while (group_->has_room() && live_ < 2 * parallel_ && next_ < cutoff_) {
            std::size_t i = next_++;
            if (auto started = start(i); !started)
                settle(i, std::unexpected(started.error()));
        }
    }

    std::expected<void, JobFailure> start(std::size_t i) {
        const auto& job = jobs_[i];
        auto parent = download_destination(job).parent_path();
        if (!parent.empty())
            if (auto r = platform::create_directories(parent); !r)
                return std::unexpected(JobFailure{false, "Dir create error: " + r.error()});
        auto t = std::make_unique<Transfer>();
        t->index = i;
        t->job = &job;
        t->budget = &budget_;
        t->open_sink = [this, i] { return open_sink(i); };
        http::Request request;
        request.url = download_address(job);
        request.long_transfer = true;
        request.max_redirects = cdn_max_redirects;
        auto id = group_->add(
            client_, request,
            {[t = t.get()](const http::ResponseHead& head) { return t->take_head(head); },
             [t = t.get()](std::string_view chunk) { return t->take_chunk(chunk); }},
            [this, i](std::expected<long, http::Failure> outcome) {
                complete(i, std::move(outcome));
            });
        if (!id && id.error().internal)
            return std::unexpected(JobFailure{true, id.error().message});
        if (!id)
            return std::unexpected(
                JobFailure{false, fmt::format("Download error for {}: {}", job.file.path,
                                              id.error().message)});
        t->id = *id;
        transfers_.emplace(i, std::move(t));
        ++live_;
        return {};
    }

    std::shared_ptr<FileSink> open_sink(std::size_t index) {
        const auto& job = jobs_[index];
        {
            std::lock_guard lock(mutex_);
            ++outstanding_;
        }
        auto sink = FileSink::start(
            {job.file.path, download_temp_path(job), download_destination(job), is_zstd(job.file),
             job.file.size},
            counters_, budget_,
            [this, index](FileSink::Outcome outcome) {
                std::lock_guard lock(mutex_);
                finished_.emplace_back(index, std::move(outcome));
                --outstanding_;
                idle_.notify_all();
                group_->wake(); // under the lock: the engine outlives this call
            },
            &decoders_);
        sinks_.emplace(index, sink);
        return sink;
    }

    // The transfer of job `index` has ended, and left the group.
    void complete(std::size_t index, std::expected<long, http::Failure> outcome) {
        auto node = transfers_.extract(index);
        Transfer& t = *node.mapped();
        std::optional<std::string> error = t.failure;
        if (!error && !outcome)
            error =
                fmt::format(fmt::runtime(outcome.error().after_head ? "Stream error for {}: {}"
                                                                    : "Download error for {}: {}"),
                            t.name(), outcome.error().message);
        if (!error && !t.sink)
            error = fmt::format("Download error for {}: {}", t.name(), "no response head");
        if (!error) {
            t.hand_off();
            t.sink->end(); // the job's word comes from its sink
            return;
        }
        if (t.sink)
            t.sink->cancel(); // its report comes later and changes nothing
        else
            --live_;
        settle(index, failed(*error));
    }

    bool has_finished() {
        std::lock_guard lock(mutex_);
        return !finished_.empty();
    }

    void collect_finished() {
        std::vector<std::pair<std::size_t, FileSink::Outcome>> done;
        {
            std::lock_guard lock(mutex_);
            done.swap(finished_);
        }
        for (auto& [index, outcome] : done) {
            --live_;
            sinks_.erase(index);
            if (outcome) {
                settle(index, std::move(*outcome));
                continue;
            }
            // A file that failed while its body still arrives: the transfer stops here.
            if (auto it = transfers_.find(index); it != transfers_.end()) {
                group_->remove(it->second->id);
                transfers_.erase(it);
            }
            settle(index, failed(std::move(outcome.error())));
        }
    }

    // Stops the transfers and the writing of every job after `index`.
    void cancel_after(std::size_t index) {
        for (auto it = transfers_.upper_bound(index); it != transfers_.end();) {
            group_->remove(it->second->id);
            if (!it->second->sink)
                --live_;
            it = transfers_.erase(it);
        }
        for (auto it = sinks_.upper_bound(index); it != sinks_.end(); ++it)
            it->second->cancel();
    }

    // Nothing that the run started outlives it.
    void stop_everything() {
        for (auto& [index, t] : transfers_)
            group_->remove(t->id);
        transfers_.clear();
        for (auto& [index, sink] : sinks_)
            sink->cancel();
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return outstanding_ == 0; });
    }
};

} // namespace

std::expected<std::string, std::string>
download_file_task(const http::Client& client, const DownloadJob& job, DownloadCounters& counters) {
    std::vector<DownloadJob> jobs{job};
    Engine engine(client, jobs, counters, 1);
    auto digests = engine.run();
    if (!digests)
        return std::unexpected(digests.error().message);
    return std::move(digests->front());
}

std::expected<std::vector<std::string>, std::string>
download_all(const http::Client& client, const std::vector<DownloadJob>& jobs,
             DownloadCounters& counters, std::size_t parallel) {
    Engine engine(client, jobs, counters, parallel);
    auto digests = engine.run();
    if (!digests)
        return std::unexpected((digests.error().fault ? "Task error: " : "Download error: ") +
                               digests.error().message);
    return std::move(*digests);
}

} // namespace veltrane

/*
 * Downloads a list of jobs over one curl multi handle, at most `parallel` at a time, writing each
 * body to a temporary file beside its destination in staging. Engine::run loops: it collects
 * results from the blocking pool, advances `resolved_` past jobs that succeeded in order, starts
 * more transfers, drives curl, reads completion messages, then polls. A completed transfer is
 * decompressed or renamed into place on the blocking pool while its job keeps its slot. The first
 * failure moves `cutoff_`, which cancels every later transfer and finishing job. run reports the
 * earliest failure in job order and returns only after all finishing work has ended.
 */
#include "commands/updates/download_engine.hpp"

#include "commands/updates/cdn_get.hpp"
#include "commands/updates/owned_folders.hpp"
#include "commands/updates/zstd_file.hpp"
#include "http/transfer.hpp"
#include "platform/file_stream.hpp"
#include "platform/files.hpp"
#include "runtime/tasks.hpp"
#include "text/http_status.hpp"
#include "text/path_text.hpp"

#include <condition_variable>
#include <curl/curl.h>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace veltrane {

namespace fs = std::filesystem;

fs::path download_destination(const DownloadJob& job) {
    return job.staging_dir / path_from_text(job.file.path);
}

// The file name gets download_temp_suffix appended and stays in the destination's folder, so the
// final rename never leaves that folder.
fs::path download_temp_path(const DownloadJob& job) {
    auto destination = download_destination(job);
    auto name = destination.filename();
    name += std::string(download_temp_suffix);
    return destination.parent_path() / name;
}

namespace {

struct JobFailure {
    // download_all prefixes a fault with "Task error: " and any other failure with "Download
    // error: ".
    bool fault = false; // an internal fault, not a failure of the file itself
    std::string message;
};
using JobOutcome = std::expected<void, JobFailure>;

JobOutcome failed(std::string message) {
    return std::unexpected(JobFailure{false, std::move(message)});
}

// For example, "a.pak.zst" is decompressed, while "a.pak" is only renamed. A URL shorter than four
// characters is never zstd.
bool is_zstd(const ManifestFile& file) {
    return file.download_url.size() >= 4 &&
           std::string_view(file.download_url).substr(file.download_url.size() - 4) == ".zst";
}

void remove_quietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

// One file on the wire: from its request until its body is complete in the temporary file.
struct Transfer {
    // The job's position in the list, which is also its key in transfers_ and results_.
    std::size_t index = 0;
    const DownloadJob* job = nullptr;
    DownloadCounters* counters = nullptr;
    std::optional<http::Transfer> http;
    fs::path temp;
    // This is set only after a 2xx head has been accepted and the temporary file created. Both
    // discard and complete check it.
    std::optional<platform::OutputFile> out;
    std::optional<std::string> failure; // set by the handlers when they stop the transfer

    const std::string& name() const { return job->file.path; }

    // Closes and removes the temporary file of a transfer that does not complete.
    void discard() {
        // Only an opened file is closed and removed. complete also removes the path itself for the
        // cases where nothing was opened.
        if (out) {
            (void)out->close();
            out.reset();
            remove_quietly(temp);
        }
    }

    // A false return stops the transfer. `failure` keeps the reason, and complete reports it in
    // place of the transfer's own outcome.
    bool take_head(const http::ResponseHead& head) {
        if (head.status < 200 || head.status > 299) {
            failure = fmt::format("Download failed for {} (HTTP {})", name(),
                                  text::status_text(head.status));
            return false; // the body is not read
        }
        auto file = platform::OutputFile::create(temp);
        if (!file) {
            failure = fmt::format("File create error for {}: {}", name(), file.error());
            return false;
        }
        out = std::move(*file);
        return true;
    }

    bool take_chunk(std::string_view chunk) {
        if (auto w = out->write(chunk); !w) {
            failure = fmt::format("Write error for {}: {}", name(), w.error());
            return false;
        }
        // These are body bytes as received, so a zstd download counts its compressed size.
        counters->downloaded_bytes.fetch_add(chunk.size());
        return true;
    }
};

class Engine {
  public:
    // A parallel count of 0 is treated as 1. cutoff_ starts at jobs.size(), meaning no job has
    // failed yet.
    Engine(const http::Client& client, const std::vector<DownloadJob>& jobs,
           DownloadCounters& counters, std::size_t parallel)
        : client_(client), jobs_(jobs), counters_(counters),
          parallel_(parallel == 0 ? 1 : parallel), results_(jobs.size()), cutoff_(jobs.size()),
          multi_(curl_multi_init()) {}

    ~Engine() {
        if (multi_)
            curl_multi_cleanup(multi_);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The first failure in job order, or none.
    std::optional<JobFailure> run() {
        if (!multi_)
            return JobFailure{true, "cannot create a transfer group"};
        std::optional<JobFailure> first;
        for (;;) {
            collect_finished();
            // resolved_ moves only over jobs that have a successful result. It stops at the first
            // job that is still pending or has failed.
            while (resolved_ < jobs_.size() && results_[resolved_] && *results_[resolved_])
                ++resolved_;
            if (resolved_ == jobs_.size())
                break;
            // Every earlier job succeeded, so this failure is the first in job order. For example,
            // if job 3 fails while job 1 is still downloading, the loop goes on until job 1
            // settles, and job 1's error wins if it fails too.
            if (results_[resolved_]) {
                first = results_[resolved_]->error();
                break;
            }
            start_more();
            int running = 0;
            curl_multi_perform(multi_, &running);
            // settled_ is cleared after collect_finished, so it reports only jobs that ended
            // during this perform.
            settled_ = false;
            take_messages();
            // A job that just ended or a waiting result means the loop goes round again without
            // sleeping. Otherwise poll waits up to 1000 ms, and finishing work can wake it early
            // through curl_multi_wakeup.
            if (settled_ || has_finished())
                continue;
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        stop_everything();
        return first;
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
    // A job holds its place from its start until its finishing result is collected or it fails, so
    // finishing work counts against `parallel_` as well.
    std::size_t busy_ = 0;     // jobs holding one of the `parallel_` places
    bool settled_ = false;     // a job ended since the last look
    std::map<std::size_t, std::unique_ptr<Transfer>> transfers_;

    // Finishing work (decompression or rename) on the blocking pool.
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::pair<std::size_t, JobOutcome>> finished_;
    // Guarded by mutex_, like finished_, because the blocking-pool workers erase their own
    // entries.
    std::map<std::size_t, std::shared_ptr<std::atomic<bool>>> finishing_; // index -> cancel flag
    CURLM* multi_;

    // cutoff_ only moves down. A failure after the current cutoff records its result but cancels
    // nothing more.
    void settle(std::size_t index, JobOutcome outcome) {
        settled_ = true;
        bool failure = !outcome;
        results_[index] = std::move(outcome);
        if (failure && index < cutoff_) {
            cutoff_ = index;
            cancel_after(index);
        }
    }

    void start_more() {
        // No job at or after the earliest failure is started. A job that fails to start is settled
        // at once and takes no place.
        while (busy_ < parallel_ && next_ < cutoff_) {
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
        t->counters = &counters_;
        t->temp = download_temp_path(job);
        http::Request request;
        request.url = fmt::format("{}/{}", job.base_url, job.file.download_url);
        request.long_transfer = true;
        request.max_redirects = cdn_max_redirects;
        // The handlers hold a raw Transfer pointer. The pointer stays valid because transfers_
        // owns the Transfer until its handle has been removed from the multi handle.
        auto prepared = http::prepare(
            client_, request,
            {[t = t.get()](const http::ResponseHead& head) { return t->take_head(head); },
             [t = t.get()](std::string_view chunk) { return t->take_chunk(chunk); }});
        if (!prepared)
            return std::unexpected(JobFailure{
                false, fmt::format("Download error for {}: {}", job.file.path, prepared.error())});
        t->http = std::move(*prepared);
        CURL* h = t->http->handle();
        // CURLOPT_PRIVATE lets take_messages find the Transfer from the easy handle alone.
        curl_easy_setopt(h, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 128L * 1024);
        if (curl_multi_add_handle(multi_, h) != CURLM_OK)
            return std::unexpected(JobFailure{true, "cannot start the transfer"});
        // The transfer is registered and counted as busy only after the multi handle has accepted
        // it. On any earlier return, `t` is destroyed here.
        transfers_.emplace(i, std::move(t));
        ++busy_;
        return {};
    }

    void take_messages() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            CURLcode rc = msg->data.result;
            // The handle leaves the multi handle before complete destroys the Transfer that owns
            // it.
            curl_multi_remove_handle(multi_, msg->easy_handle);
            complete(t->index, rc);
        }
    }

    void complete(std::size_t index, CURLcode rc) {
        // The extracted node owns the Transfer until this function returns, so the Transfer is
        // destroyed on every path out.
        auto node = transfers_.extract(index);
        Transfer& t = *node.mapped();
        auto outcome = t.http->outcome(rc);
        // A handler's own message takes precedence over the transfer's outcome.
        std::optional<std::string> error = t.failure;
        if (!error && !outcome)
            error =
                fmt::format(fmt::runtime(outcome.error().after_head ? "Stream error for {}: {}"
                                                                    : "Download error for {}: {}"),
                            t.name(), outcome.error().message);
        // Without `out`, no 2xx head was ever accepted, so there is no body file to finish.
        if (!error && !t.out)
            error = fmt::format("Download error for {}: {}", t.name(), "no response head");
        // A close that fails means the body may not be fully on disk, and it is reported as a
        // flush error.
        if (!error)
            if (auto c = t.out->close(); !c)
                error = fmt::format("Flush error for {}: {}", t.name(), c.error());
        if (error) {
            t.discard();
            remove_quietly(t.temp);
            // The place is freed here because no finishing work follows a failed transfer.
            --busy_;
            settle(index, failed(*error));
            return;
        }
        // busy_ is not decremented, so the job keeps its place until collect_finished takes its
        // result.
        finish_later(index);
    }

    // Decompression or rename, off the transfer thread; the job keeps its place meanwhile.
    void finish_later(std::size_t index) {
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard lock(mutex_);
            finishing_.emplace(index, cancel);
        }
        const DownloadJob& job = jobs_[index];
        // Capturing `this` depends on stop_everything waiting until finishing_ is empty before run
        // returns.
        runtime::spawn_blocking([this, index, &job, cancel] {
            JobOutcome outcome;
            try {
                outcome = finish(job, *cancel);
            } catch (const std::exception& e) {
                outcome = std::unexpected(JobFailure{true, e.what()});
            }
            std::lock_guard lock(mutex_);
            // The result is pushed and the entry erased under one lock, so stop_everything's wait
            // and collect_finished never see a job that is in both or in neither.
            finished_.emplace_back(index, std::move(outcome));
            finishing_.erase(index);
            idle_.notify_all();
            curl_multi_wakeup(multi_); // under the lock: the engine outlives this call
        });
    }

    JobOutcome finish(const DownloadJob& job, const std::atomic<bool>& cancel) {
        auto temp = download_temp_path(job);
        auto destination = download_destination(job);
        if (is_zstd(job.file)) {
            auto r = decompress_zstd_file(temp, destination, job.file.path, &cancel);
            if (!r) {
                // When cancelled, a partly written destination is removed so that a cancelled job
                // leaves nothing in staging.
                if (cancel.load())
                    remove_quietly(destination);
                return failed(r.error());
            }
        } else if (auto r = platform::rename_replace(temp, destination); !r) {
            return failed(fmt::format("Rename error for {}: {}", job.file.path, r.error()));
        }
        // files_done grows only once the file is in place under its final name.
        counters_.files_done.fetch_add(1);
        return {};
    }

    bool has_finished() {
        std::lock_guard lock(mutex_);
        return !finished_.empty();
    }

    void collect_finished() {
        std::vector<std::pair<std::size_t, JobOutcome>> done;
        {
            std::lock_guard lock(mutex_);
            // Swapping under the lock lets settle run, and possibly cancel, without holding
            // mutex_. Each collected job frees its place.
            done.swap(finished_);
        }
        for (auto& [index, outcome] : done) {
            --busy_;
            settle(index, std::move(outcome));
        }
    }

    // Stops the transfers and the finishing work of every job after `index`.
    void cancel_after(std::size_t index) {
        // upper_bound takes only jobs strictly after `index`. For example, a failure at job 2
        // stops jobs 3 and 4 but leaves 0 and 1 running.
        for (auto it = transfers_.upper_bound(index); it != transfers_.end();) {
            curl_multi_remove_handle(multi_, it->second->http->handle());
            it->second->discard();
            --busy_;
            it = transfers_.erase(it);
        }
        std::lock_guard lock(mutex_);
        // Finishing jobs are only flagged. Each one still posts a result to finished_, and its
        // place is freed when that result is collected.
        for (auto it = finishing_.upper_bound(index); it != finishing_.end(); ++it)
            it->second->store(true);
    }

    // Nothing that the run started outlives it.
    void stop_everything() {
        for (auto& [index, t] : transfers_) {
            curl_multi_remove_handle(multi_, t->http->handle());
            t->discard();
        }
        transfers_.clear();
        std::unique_lock lock(mutex_);
        for (auto& [index, flag] : finishing_)
            flag->store(true);
        // This waits until every worker has erased its entry, so no worker touches the engine
        // after run returns.
        idle_.wait(lock, [&] { return finishing_.empty(); });
    }
};

} // namespace

// A single job runs with one place, and its failure message is returned without any prefix.
std::expected<void, std::string>
download_file_task(const http::Client& client, const DownloadJob& job, DownloadCounters& counters) {
    std::vector<DownloadJob> jobs{job};
    Engine engine(client, jobs, counters, 1);
    if (auto failure = engine.run())
        return std::unexpected(failure->message);
    return {};
}

std::expected<void, std::string> download_all(const http::Client& client,
                                              const std::vector<DownloadJob>& jobs,
                                              DownloadCounters& counters, std::size_t parallel) {
    Engine engine(client, jobs, counters, parallel);
    if (auto failure = engine.run())
        return std::unexpected((failure->fault ? "Task error: " : "Download error: ") +
                               failure->message);
    return {};
}

} // namespace veltrane

/*
 * Streams one downloaded file to disk on the blocking pool. push queues chunks, and a single drain
 * task at a time writes them, through zstd when the target is compressed. The task hashes the
 * final bytes, closes the temporary file and renames it onto the destination. SinkBudget bounds
 * the chunk bytes held across sinks: push takes the bytes before queueing them, and drain or
 * finish_with gives them back. The outcome, either the hex SHA-256 digest or an error, is passed
 * to report_, after which pushes are dropped and no drain is scheduled.
 */
#include "commands/game_builds/download/file_sink.hpp"

#include "commands/game_builds/download/zstd_stream.hpp"
#include "platform/file_stream.hpp"
#include "platform/files.hpp"
#include "platform/sha256.hpp"
#include "runtime/tasks.hpp"

#include <fmt/format.h>

namespace veltrane {

void SinkBudget::wait_for_room() {
    std::unique_lock lock(mutex_);
    // Waits only while held_ is at or above limit_. take does not wait, so held_ can exceed the
    // limit by up to a whole chunk.
    room_.wait(lock, [&] { return held_ < limit_; });
}

void SinkBudget::take(std::size_t n) {
    std::lock_guard lock(mutex_);
    held_ += n;
}

void SinkBudget::give_back(std::size_t n) {
    {
        std::lock_guard lock(mutex_);
        held_ -= n;
    }
    // The notify comes after the lock is released, so woken waiters do not immediately block on
    // mutex_.
    room_.notify_all();
}

// The file, the decoder and the hash: used by one draining thread at a time.
struct FileSink::Writer {
    std::optional<platform::OutputFile> out;
    std::optional<ZstdDecoder> decoder;
    platform::Sha256 hash;
};

std::shared_ptr<FileSink> FileSink::start(SinkTarget target, DownloadCounters& counters,
                                          SinkBudget& budget, Report report) {
    auto sink = std::make_shared<FileSink>(std::move(target), counters, budget, std::move(report));
    std::unique_lock lock(sink->mutex_);
    sink->schedule(lock); // creates the temporary file before the first chunk comes
    return sink;
}

FileSink::FileSink(SinkTarget target, DownloadCounters& counters, SinkBudget& budget, Report report)
    : target_(std::move(target)), counters_(counters), budget_(budget), report_(std::move(report)),
      writer_(std::make_unique<Writer>()) {}

FileSink::~FileSink() = default;

void FileSink::push(std::string chunk) {
    // Bytes are taken before the state check. A chunk that is refused gives them back at once,
    // which keeps the budget balanced.
    budget_.take(chunk.size());
    std::unique_lock lock(mutex_);
    if (reported_ || cancelled_) {
        // The sink's lock is released before give_back, which takes the budget's own mutex and
        // wakes waiters.
        lock.unlock();
        budget_.give_back(chunk.size());
        return;
    }
    queue_.push_back(std::move(chunk));
    schedule(lock);
}

void FileSink::end() {
    std::unique_lock lock(mutex_);
    ended_ = true;
    schedule(lock);
}

void FileSink::cancel() {
    std::unique_lock lock(mutex_);
    cancelled_ = true;
    schedule(lock);
}

std::optional<std::string> FileSink::failure() {
    std::lock_guard lock(mutex_);
    return failure_;
}

// The lock parameter, which goes unused, shows that callers must hold mutex_. running_ allows at
// most one drain task per sink, and the task's shared_ptr keeps the sink alive while it drains.
void FileSink::schedule(std::unique_lock<std::mutex>&) {
    if (running_ || reported_)
        return;
    running_ = true;
    runtime::spawn_blocking([self = shared_from_this()] { self->drain(); });
}

void FileSink::finish_with(Outcome outcome) {
    std::size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        reported_ = true;
        if (!outcome)
            failure_ = outcome.error();
        // Queued chunks were counted into the budget but will never be written, so their bytes are
        // returned here.
        for (const auto& chunk : queue_)
            dropped += chunk.size();
        queue_.clear();
    }
    if (dropped > 0)
        budget_.give_back(dropped);
    // Only on failure are the temporary file's handle closed and the file removed; on success it
    // has already been renamed.
    if (!outcome) {
        if (writer_->out)
            (void)writer_->out->close();
        std::error_code ec;
        std::filesystem::remove(target_.temp, ec);
    }
    // writer_ is reset before report_ runs, so the file handle and the decoder are released by
    // then.
    writer_.reset();
    report_(std::move(outcome));
}

void FileSink::drain() {
    Writer& w = *writer_;
    const auto& name = target_.name;
    // The first drain, scheduled by start, creates the temporary file and, for zstd targets, the
    // decoder. Later drains find both already in place.
    if (!w.out) {
        auto file = platform::OutputFile::create(target_.temp);
        if (!file)
            return finish_with(
                std::unexpected(fmt::format("File create error for {}: {}", name, file.error())));
        w.out = std::move(*file);
        if (target_.zstd) {
            auto decoder = ZstdDecoder::create();
            if (!decoder)
                return finish_with(std::unexpected(
                    fmt::format("Zstd decoder error for {}: {}", name, decoder.error())));
            w.decoder = std::move(*decoder);
        }
    }
    // Hashes exactly the bytes written, so for zstd targets the digest covers the decompressed
    // content.
    auto write_final = [&](std::string_view bytes) -> std::expected<void, std::string> {
        w.hash.update(bytes.data(), bytes.size());
        return w.out->write(bytes);
    };
    for (;;) {
        std::string chunk;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_)
                break;
            // With an empty queue before end(), more chunks may still come. The task clears
            // running_ under the lock and exits, so the next push, end or cancel schedules a fresh
            // one.
            if (queue_.empty()) {
                if (ended_)
                    break;
                running_ = false;
                return;
            }
            chunk = std::move(queue_.front());
            queue_.pop_front();
        }
        std::expected<void, std::string> written;
        if (w.decoder) {
            written = w.decoder->feed(chunk, write_final);
            if (!written)
                written = std::unexpected(
                    fmt::format("Decompress error for {}: {}", name, written.error()));
        } else if (written = write_final(chunk); !written) {
            written = std::unexpected(fmt::format("Write error for {}: {}", name, written.error()));
        }
        // Returned to the budget whether the write succeeded or failed, before finish_with returns
        // whatever is still queued.
        budget_.give_back(chunk.size());
        if (!written)
            return finish_with(std::unexpected(written.error()));
        // Counts the received chunk size, which is the compressed size for zstd targets.
        counters_.downloaded_bytes.fetch_add(chunk.size());
    }

    // The loop also breaks on cancel, so the flag is read again here to tell cancellation apart
    // from a normal end.
    bool cancelled = false;
    {
        std::lock_guard lock(mutex_);
        cancelled = cancelled_;
    }
    if (cancelled)
        return finish_with(std::unexpected(fmt::format("Download of {} cancelled", name)));
    // The decoder has taken every chunk but reports that it is incomplete, so the compressed
    // stream was cut short.
    if (w.decoder && !w.decoder->complete())
        return finish_with(std::unexpected(
            fmt::format("Decompress error for {}: the compressed data ends too early", name)));
    if (auto c = w.out->close(); !c)
        return finish_with(std::unexpected(fmt::format(
            fmt::runtime(w.decoder ? "Decompress error for {}: {}" : "Flush error for {}: {}"),
            name, c.error())));
    w.out.reset();
    if (auto r = platform::rename_replace(target_.temp, target_.destination); !r) {
        // The temporary file stays, as after any failed rename; the next run clears staging.
        auto message = fmt::format("Rename error for {}: {}", name, r.error());
        {
            std::lock_guard lock(mutex_);
            reported_ = true;
            failure_ = message;
        }
        // finish_with is not used here because it would remove the temporary file, which this path
        // leaves in place.
        writer_.reset();
        report_(std::unexpected(std::move(message)));
        return;
    }
    counters_.files_done.fetch_add(1);
    // The hex digest of the written bytes becomes the success value passed to report_.
    auto digest = w.hash.hex_digest();
    finish_with(std::move(digest));
}

} // namespace veltrane

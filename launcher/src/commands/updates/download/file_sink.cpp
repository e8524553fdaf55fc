/*
 * Writes downloaded pieces to disk off the transfer thread. A transfer pushes pieces into a
 * FileSink, and the sink runs at most one drain at a time on the blocking pool to decode, hash and
 * write them to a temporary file. The drain then renames that file into place and reports the
 * digest or an error. SinkBudget counts the capacity of queued pieces across sinks, lets producers
 * wait below its limit and keeps returned buffers for reuse.
 */
#include "commands/updates/download/file_sink.hpp"

#include "platform/file_stream.hpp"
#include "platform/files.hpp"
#include "platform/sha256.hpp"
#include "runtime/tasks.hpp"

#include <fmt/format.h>

namespace veltrane {

void SinkBudget::wait_for_room() {
    std::unique_lock lock(mutex_);
    // take never waits, so one push can carry held_ past limit_; the next caller then waits until
    // drains give pieces back.
    room_.wait(lock, [&] { return held_ < limit_; });
}

// Counted by capacity, the same measure give_back subtracts, so the two balance.
void SinkBudget::take(std::size_t n) {
    std::lock_guard lock(mutex_);
    held_ += n;
}

void SinkBudget::give_back(std::string piece) {
    {
        std::lock_guard lock(mutex_);
        held_ -= piece.capacity();
        // Buffers are made only when none is spare, so those kept never outnumber the most
        // that were in use at once (about the limit); the bound here is for odd sizes.
        if (piece.capacity() >= piece_bytes_ && piece_bytes_ > 0 &&
            spare_bytes_ + piece.capacity() <= limit_) {
            // Only pieces of at least piece_bytes_ are kept, while the spares' total fits the
            // limit; clear() keeps capacity, so spare_piece later subtracts the same figure.
            piece.clear();
            spare_bytes_ += piece.capacity();
            spares_.push_back(std::move(piece));
        }
    }
    room_.notify_all();
}

std::string SinkBudget::spare_piece() {
    {
        std::lock_guard lock(mutex_);
        // Returns the latest spare; with none, a new string reserving piece_bytes_ is made outside
        // the lock.
        if (!spares_.empty()) {
            std::string piece = std::move(spares_.back());
            spares_.pop_back();
            spare_bytes_ -= piece.capacity();
            return piece;
        }
    }
    std::string piece;
    piece.reserve(piece_bytes_);
    return piece;
}

// The file, the decoder and the hash: used by one draining thread at a time.
struct FileSink::Writer {
    std::optional<platform::OutputFile> out;
    std::optional<ZstdDecoder> decoder;
    platform::Sha256 hash;
    std::uint64_t decoded = 0; // bytes out of the decoder so far
};

std::shared_ptr<FileSink> FileSink::start(SinkTarget target, DownloadCounters& counters,
                                          SinkBudget& budget, Report report,
                                          DecoderShelf* decoders) {
    // make_shared is needed because schedule calls shared_from_this.
    auto sink = std::make_shared<FileSink>(std::move(target), counters, budget, std::move(report),
                                           decoders);
    std::unique_lock lock(sink->mutex_);
    sink->schedule(lock); // creates the temporary file before the first chunk comes
    return sink;
}

FileSink::FileSink(SinkTarget target, DownloadCounters& counters, SinkBudget& budget, Report report,
                   DecoderShelf* decoders)
    : target_(std::move(target)), counters_(counters), budget_(budget), report_(std::move(report)),
      decoders_(decoders), writer_(std::make_unique<Writer>()) {}

FileSink::~FileSink() = default;

void FileSink::push(std::string chunk) {
    // Charged before the check below, so a dropped piece also goes through take and give_back and
    // the count stays balanced.
    budget_.take(chunk.capacity());
    std::unique_lock lock(mutex_);
    if (reported_ || cancelled_) {
        lock.unlock();
        budget_.give_back(std::move(chunk));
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

void FileSink::schedule(std::unique_lock<std::mutex>&) {
    // While a drain runs, it picks up new pieces, end or cancel on its next pass under the lock;
    // after the report, no drain is started.
    if (running_ || reported_)
        return;
    running_ = true;
    // The task's shared_ptr keeps the sink alive until the drain returns.
    runtime::spawn_blocking([self = shared_from_this()] { self->drain(); });
}

void FileSink::finish_with(Outcome outcome) {
    std::deque<std::string> dropped;
    {
        std::lock_guard lock(mutex_);
        reported_ = true;
        if (!outcome)
            failure_ = outcome.error();
        // Queued pieces are swapped out under the lock and returned to the budget after it is
        // released.
        dropped.swap(queue_);
    }
    for (auto& chunk : dropped)
        budget_.give_back(std::move(chunk));
    if (!outcome) {
        if (writer_->out)
            (void)writer_->out->close();
        std::error_code ec;
        std::filesystem::remove(target_.temp, ec);
    }
    release_writer();
    report_(std::move(outcome));
}

void FileSink::release_writer() {
    if (decoders_ && writer_->decoder)
        decoders_->put_back(std::move(*writer_->decoder));
    writer_.reset();
}

void FileSink::drain() {
    Writer& w = *writer_;
    const auto& name = target_.name;
    // On the first pass, the drain creates the temporary file and, for zstd targets, a decoder
    // (taken from the shelf when one is given).
    if (!w.out) {
        auto file = platform::OutputFile::create(target_.temp);
        if (!file)
            return finish_with(
                std::unexpected(fmt::format("File create error for {}: {}", name, file.error())));
        w.out = std::move(*file);
        if (target_.zstd) {
            auto decoder = decoders_ ? decoders_->take() : ZstdDecoder::create();
            if (!decoder)
                return finish_with(std::unexpected(
                    fmt::format("Zstd decoder error for {}: {}", name, decoder.error())));
            w.decoder = std::move(*decoder);
        }
    }
    // With max_decoded_bytes 1000 and 900 already decoded, a 101-byte piece fails before any of it
    // is hashed or written.
    auto write_final = [&](std::string_view bytes) -> std::expected<void, std::string> {
        if (w.decoder) {
            // A small body may decode to any size: past the manifest's, nothing more is written.
            if (bytes.size() > target_.max_decoded_bytes - w.decoded)
                return std::unexpected(fmt::format(
                    "the file is longer than the manifest's {} bytes", target_.max_decoded_bytes));
            w.decoded += bytes.size();
        }
        w.hash.update(bytes.data(), bytes.size());
        return w.out->write(bytes);
    };
    for (;;) {
        std::string chunk;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_)
                break;
            if (queue_.empty()) {
                if (ended_)
                    break;
                // Clearing running_ under the lock that found the queue empty lets a later push
                // schedule a fresh drain, so no piece is stranded.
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
        // downloaded_bytes counts pieces as they came off the wire (compressed or not), only after
        // they are written.
        auto size = chunk.size();
        budget_.give_back(std::move(chunk));
        if (!written)
            return finish_with(std::unexpected(written.error()));
        counters_.downloaded_bytes.fetch_add(size);
    }

    // The loop also ends on ended_, so cancelled_ is read again; a cancel outranks a normal
    // finish.
    bool cancelled = false;
    {
        std::lock_guard lock(mutex_);
        cancelled = cancelled_;
    }
    if (cancelled)
        return finish_with(std::unexpected(fmt::format("Download of {} cancelled", name)));
    // A stream that stops mid-frame fails even if every byte so far decoded.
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
        release_writer();
        report_(std::unexpected(std::move(message)));
        return;
    }
    // files_done counts a file only once it sits under its final name.
    counters_.files_done.fetch_add(1);
    auto digest = w.hash.hex_digest();
    finish_with(std::move(digest));
}

} // namespace veltrane

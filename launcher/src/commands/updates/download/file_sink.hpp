#pragma once
// A downloaded body on its way into the staging folder, off the transfer thread: each chunk, in
// order, decompressed when the file is a zstd download, hashed as the final bytes go by and
// written once, to "{name}.kess-dl" beside the destination; a complete body is then renamed into
// place. The bytes waiting for a sink count against a budget shared by the run, so memory stays
// bounded whatever the file sizes.

#include "commands/updates/download/zstd_stream.hpp"
#include "commands/updates/download_progress.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {

// The memory of the pieces handed to sinks and not yet written (their buffers' capacity), across
// one run, and the buffers themselves: a written piece's buffer is kept for the next one while
// the pieces stay within the limit, so that the bodies do not go through fresh memory (a page
// fault every 4 KiB).
class SinkBudget {
  public:
    // Pieces are gathered in buffers of `piece_bytes` (0: none are kept).
    explicit SinkBudget(std::size_t limit, std::size_t piece_bytes = 0)
        : limit_(limit), piece_bytes_(piece_bytes) {}
    // Waits while the pieces waiting in sinks take `limit` bytes or more.
    void wait_for_room();
    void take(std::size_t n);
    // Gives back the memory of a written piece and keeps its buffer for `spare_piece`.
    void give_back(std::string piece);
    // An empty buffer of `piece_bytes`, one that held an earlier piece when there is one.
    std::string spare_piece();

  private:
    std::mutex mutex_;
    std::condition_variable room_;
    std::size_t held_ = 0;
    std::size_t spare_bytes_ = 0; // the capacity of `spares`
    std::vector<std::string> spares_;
    std::size_t limit_;
    std::size_t piece_bytes_;
};

struct SinkTarget {
    std::string name; // the manifest path, for the messages
    std::filesystem::path temp;
    std::filesystem::path destination;
    bool zstd = false;
    // A zstd body decoding to more bytes than this fails at once (the manifest's `size`).
    std::uint64_t max_decoded_bytes = UINT64_MAX;
};

class FileSink : public std::enable_shared_from_this<FileSink> {
  public:
    // The digest text of the final bytes, or the file's error text: "File create error for {}:
    // {}", "Write error for {}: {}", "Flush error for {}: {}", "Zstd decoder error for {}: {}",
    // "Decompress error for {}: {}", "Rename error for {}: {}".
    using Outcome = std::expected<std::string, std::string>;
    using Report = std::function<void(Outcome)>;

    // `report` is called exactly once, on a blocking-work thread: after the rename, at the first
    // failure, or when the sink is cancelled. Adds each chunk to the downloaded bytes once it is
    // written, and 1 to the files done when the file is in place. A zstd body's decoder comes
    // from `decoders` and goes back there, when given.
    static std::shared_ptr<FileSink> start(SinkTarget target, DownloadCounters& counters,
                                           SinkBudget& budget, Report report,
                                           DecoderShelf* decoders = nullptr);

    // From the transfer thread: the next chunk of the body; the body is complete; give up (the
    // temporary file is removed and "cancelled" reported, unless the sink had already reported).
    void push(std::string chunk);
    void end();
    void cancel();
    // The failure reported so far, for the transfer thread to stop the transfer.
    std::optional<std::string> failure();

    FileSink(SinkTarget target, DownloadCounters& counters, SinkBudget& budget, Report report,
             DecoderShelf* decoders);
    ~FileSink();

    struct Writer;

  private:
    SinkTarget target_;
    DownloadCounters& counters_;
    SinkBudget& budget_;
    Report report_;
    DecoderShelf* decoders_;
    std::unique_ptr<Writer> writer_; // touched only by the draining thread

    std::mutex mutex_;
    std::deque<std::string> queue_;
    bool running_ = false; // a drain is scheduled or under way
    bool ended_ = false;
    bool cancelled_ = false;
    bool reported_ = false;
    std::optional<std::string> failure_;

    void schedule(std::unique_lock<std::mutex>& lock);
    void drain();
    void finish_with(Outcome outcome);
    void release_writer();
};

} // namespace veltrane

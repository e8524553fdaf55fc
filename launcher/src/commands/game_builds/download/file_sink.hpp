#pragma once
// A downloaded body on its way into the staging folder, off the transfer thread: each chunk, in
// order, decompressed when the file is a zstd download, hashed as the final bytes go by and
// written once, to "{name}.kess-dl" beside the destination; a complete body is then renamed into
// place. The bytes waiting for a sink count against a budget shared by the run, so memory stays
// bounded whatever the file sizes.

#include "commands/game_builds/download_progress.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace veltrane {

// Bytes handed to sinks and not yet written, across one run.
class SinkBudget {
  public:
    explicit SinkBudget(std::size_t limit) : limit_(limit) {}
    // Waits while the sinks hold `limit` bytes or more.
    void wait_for_room();
    void take(std::size_t n);
    void give_back(std::size_t n);

  private:
    std::mutex mutex_;
    std::condition_variable room_;
    std::size_t held_ = 0;
    std::size_t limit_;
};

struct SinkTarget {
    std::string name; // the manifest path, for the messages
    std::filesystem::path temp;
    std::filesystem::path destination;
    bool zstd = false;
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
    // written, and 1 to the files done when the file is in place.
    static std::shared_ptr<FileSink> start(SinkTarget target, DownloadCounters& counters,
                                           SinkBudget& budget, Report report);

    // From the transfer thread: the next chunk of the body; the body is complete; give up (the
    // temporary file is removed and "cancelled" reported, unless the sink had already reported).
    void push(std::string chunk);
    void end();
    void cancel();
    // The failure reported so far, for the transfer thread to stop the transfer.
    std::optional<std::string> failure();

    FileSink(SinkTarget target, DownloadCounters& counters, SinkBudget& budget, Report report);
    ~FileSink();

    struct Writer;

  private:
    SinkTarget target_;
    DownloadCounters& counters_;
    SinkBudget& budget_;
    Report report_;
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
};

} // namespace veltrane

#pragma once
// The four download counters and the progress reply built from them.

#include "json/write.hpp"

#include <atomic>
#include <cstdint>

namespace veltrane {

struct DownloadCounters {
    std::atomic<std::uint64_t> downloaded_bytes{0}; // body bytes written to temporary files
    std::atomic<std::uint64_t> total_bytes{0};      // compressed_size summed over the plan
    std::atomic<std::uint64_t> files_done{0};       // planned files complete in staging
    std::atomic<std::uint64_t> files_total{0};      // planned files
};

// The process-wide counters: written by download_update, read by get_download_progress. They
// keep their values after a run until the next run starts.
DownloadCounters& download_counters();

struct DownloadProgress {
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::uint64_t files_done = 0;
    std::uint64_t files_total = 0;
    double percent = 0; // downloaded over total times 100, not clamped; 0 when the total is 0
};

DownloadProgress read_download_progress(const DownloadCounters& counters);
DownloadProgress get_download_progress();

json::Ordered download_progress_to_ordered(const DownloadProgress& progress);

} // namespace veltrane

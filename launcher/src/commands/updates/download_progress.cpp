/*
 * Keeps one process-wide set of download counters and turns a snapshot of them into a progress
 * record and its JSON object.
 */
#include "commands/updates/download_progress.hpp"

namespace veltrane {

DownloadCounters& download_counters() {
    // A function-local static is created once, on the first call, even when several threads call
    // at the same time.
    static DownloadCounters counters;
    return counters;
}

DownloadProgress read_download_progress(const DownloadCounters& c) {
    DownloadProgress p;
    // Each counter is loaded on its own, so the four values may come from slightly different
    // moments.
    p.downloaded_bytes = c.downloaded_bytes.load();
    p.total_bytes = c.total_bytes.load();
    p.files_done = c.files_done.load();
    p.files_total = c.files_total.load();
    // A zero total leaves percent at 0 and avoids dividing by zero. For example, 50 of 200 bytes
    // gives 25.0.
    if (p.total_bytes != 0)
        p.percent =
            static_cast<double>(p.downloaded_bytes) / static_cast<double>(p.total_bytes) * 100.0;
    return p;
}

DownloadProgress get_download_progress() {
    return read_download_progress(download_counters());
}

json::Ordered download_progress_to_ordered(const DownloadProgress& p) {
    json::Ordered o = json::Ordered::object();
    o["downloaded_bytes"] = p.downloaded_bytes;
    o["total_bytes"] = p.total_bytes;
    o["files_done"] = p.files_done;
    o["files_total"] = p.files_total;
    o["percent"] = p.percent;
    return o;
}

} // namespace veltrane

#pragma once
// The download engine: every planned file fetched into the staging folder, at most four transfers
// at once in one transfer group of http/ driven by the calling thread. The transfer thread only
// receives: each body goes in pieces of up to 128 KiB (gathered from libcurl's smaller reads, in
// buffers the run reuses) to its file's sink on the blocking-work pool, which decompresses
// (".zst", with a decoder the run reuses), hashes and writes it to "{name}.kess-dl" beside the
// destination, counts it as written and renames the complete file into place (file_sink.hpp).

#include "commands/game_builds/build_documents.hpp"
#include "commands/updates/download_progress.hpp"
#include "http/http_client.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace veltrane {

inline constexpr std::size_t MAX_PARALLEL_DOWNLOADS = 4;

struct DownloadJob {
    std::string base_url; // "{cdn_url}/{channel}/{version}"
    ManifestFile file;
    std::filesystem::path staging_dir;
};

// The address of a job's file: the base address, "/" and the `download_url` with each of its path
// segments percent-encoded as a URL needs it ("a b.pak" is asked for as "a%20b.pak"; an escape
// already written, such as "%20", stays as it is).
std::string download_address(const DownloadJob& job);

// Before the first transfer: every job's address can be requested, or the first job's in order
// that cannot fails as its transfer would ("Download error for {}: {}").
std::expected<void, std::string> check_download_addresses(const std::vector<DownloadJob>& jobs);

// The destination of a job (staging folder joined with the path) and its temporary file.
std::filesystem::path download_destination(const DownloadJob& job);
std::filesystem::path download_temp_path(const DownloadJob& job);

// One file on its own: the SHA-256 digest text of its final bytes, or its error as the file's own
// text ("Download failed for {} (HTTP {})", "Stream error for {}: {}", ...). Adds its body bytes
// and, when done, 1 file to the counters.
std::expected<std::string, std::string>
download_file_task(const http::Client& client, const DownloadJob& job, DownloadCounters& counters);

// Every job, started in order, at most `parallel` transfers at once: the digest of each job's
// final bytes, in job order. The failure reported is the first in job order, as
// "Download error: {}" (or "Task error: {}" for an internal fault); once it is known, the later
// jobs are cancelled and their temporary files removed. Returns only when nothing it started
// still runs.
std::expected<std::vector<std::string>, std::string>
download_all(const http::Client& client, const std::vector<DownloadJob>& jobs,
             DownloadCounters& counters, std::size_t parallel = MAX_PARALLEL_DOWNLOADS);

} // namespace veltrane

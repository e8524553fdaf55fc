#pragma once
// Downloads an installer package into a private folder of its own (mode 0700), bounded in size
// (the server must announce the package's length, at most the settings' cap, and the body ends
// there) and in the time without data (the stall limit of the settings' timeouts), reporting
// progress as the page's download channel expects:
//   {"event":"Started","data":{"contentLength":n}},
//   {"event":"Progress","data":{"chunkLength":n}} per chunk, then {"event":"Finished"}.
// The file is written owner-read/write only; it becomes executable only when it has been verified.

#include "self_update/updater_settings.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace veltrane::self_update {

using ProgressSink = std::function<void(const std::string& event_json)>;

struct DownloadedPackage {
    std::filesystem::path folder; // private to this download; removed when the package is refused
    std::filesystem::path file;
};

// On failure nothing of the download is left on disk.
std::expected<DownloadedPackage, std::string> download_package(const UpdaterSettings& settings,
                                                               const std::string& url,
                                                               const ProgressSink& progress);

// Removes the package and its folder.
void discard_package(const DownloadedPackage& package);

// The file name the package is stored under: the address's last path segment when it is a plain
// name, otherwise a fixed one.
std::string package_file_name(std::string_view url);

} // namespace veltrane::self_update

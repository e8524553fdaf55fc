/*
 * Downloads an update package over https into a fresh folder that only the current user can open.
 * The response is streamed: the header handler rejects non-success codes and declared sizes over
 * the limit, and the body handler enforces the same limit on what actually arrives, writes each
 * chunk and reports progress as compact JSON events. Any failure removes the whole folder; on
 * success the caller gets the folder and file and removes them later with discard_package.
 */
#include "updater/package_download.hpp"

#include "config/http_client.hpp"
#include "platform/files.hpp"
#include "text/http_status.hpp"
#include "updater/updater_http.hpp"
#include "json/write.hpp"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fmt/format.h>
#include <optional>
#include <unistd.h>

namespace veltrane::updater {
namespace {

std::optional<std::uint64_t> content_length(const std::vector<http::Header>& headers) {
    // Present, non-empty and all digits, or nothing: "12abc", "-1" and an empty value give no
    // length rather than a wrong one.
    auto value = http::header_value(headers, "Content-Length");
    if (!value || value->empty())
        return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
    if (ec != std::errc() || end != value->data() + value->size())
        return std::nullopt;
    return n;
}

std::expected<std::filesystem::path, std::string>
make_private_folder(const std::filesystem::path& root) {
    std::error_code ec;
    // An empty root means the system's temporary folder; only that lookup can set ec.
    auto base = root.empty() ? std::filesystem::temp_directory_path(ec) : root;
    if (ec)
        return std::unexpected("Failed to find the temporary folder: " + ec.message());
    // mkdtemp rewrites the trailing XXXXXX in place, so the returned path is the filled-in
    // pattern.
    std::string pattern = (base / "kess-launcher-update-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) // mkdtemp makes the folder with mode 0700
        return std::unexpected("Failed to create the download folder: " +
                               platform::system_message(errno));
    return std::filesystem::path(pattern);
}

// Writes every byte or fails with the system's message.
bool write_all(int fd, std::string_view bytes, int& error) {
    while (!bytes.empty()) {
        auto n = ::write(fd, bytes.data(), bytes.size());
        // An interrupted write is retried; a short write leaves the rest of the bytes for the next
        // round.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string started_event(std::optional<std::uint64_t> length) {
    json::Ordered data = json::Ordered::object();
    data["contentLength"] = length ? json::Ordered(*length) : json::Ordered(nullptr);
    return json::write_compact({{"event", "Started"}, {"data", data}});
}

std::string progress_event(std::size_t chunk) {
    return json::write_compact({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
}

} // namespace

std::string package_file_name(std::string_view url) {
    auto end = url.find_first_of("?#");
    auto path = url.substr(0, end);
    auto scheme = path.find("://");
    if (scheme != std::string_view::npos)
        path.remove_prefix(scheme + 3);
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    bool plain = !name.empty() && name.front() != '.' && name.size() <= 128 &&
                 name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789._-") == std::string_view::npos;
    return plain ? std::string(name) : std::string("kess-launcher-installer");
}

void discard_package(const DownloadedPackage& package) {
    std::error_code ec;
    // Errors are ignored: discarding is best effort and reports nothing.
    std::filesystem::remove_all(package.folder, ec);
}

std::expected<DownloadedPackage, std::string> download_package(const UpdaterSettings& settings,
                                                               const std::string& url,
                                                               const ProgressSink& progress) {
    if (!is_https_url(url))
        return std::unexpected(
            fmt::format("The update package must come from an https address: {}", url));
    // A package may take long to arrive; connecting still has its usual limit.
    auto client = updater_client(settings, {std::chrono::hours(1), std::chrono::seconds(10)});
    if (!client)
        return std::unexpected(client.error());
    auto folder = make_private_folder(settings.temp_root);
    if (!folder)
        return std::unexpected(folder.error());
    DownloadedPackage package{*folder, *folder / package_file_name(url)};

    // O_EXCL refuses an existing file, O_CLOEXEC keeps the descriptor out of child processes, and
    // mode 0600 lets only the owner read it.
    int fd = ::open(package.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        int e = errno;
        discard_package(package);
        return std::unexpected("Failed to create the package file: " + platform::system_message(e));
    }

    std::uint64_t received = 0;
    std::string failure;
    http::StreamHandlers handlers{
        [&](long s, const std::vector<http::Header>& headers) {
            if (s < 200 || s >= 300) {
                failure = fmt::format("Package download failed: {}", text::status_text(s));
                return false;
            }
            auto length = content_length(headers);
            // A declared length over the limit fails before any body byte is written; a missing or
            // unreadable length passes, and Started reports it as null.
            if (length && *length > settings.max_package_bytes) {
                failure = fmt::format("The update package is larger than {} bytes",
                                      settings.max_package_bytes);
                return false;
            }
            if (progress)
                progress(started_event(length));
            return true;
        },
        [&](std::string_view chunk) {
            // The limit is checked again on the bytes received, so a missing or false
            // Content-Length cannot grow the file past max_package_bytes.
            if (received + chunk.size() > settings.max_package_bytes) {
                failure = fmt::format("The update package is larger than {} bytes",
                                      settings.max_package_bytes);
                return false;
            }
            int error = 0;
            if (!write_all(fd, chunk, error)) {
                failure = "Failed to write the package: " + platform::system_message(error);
                return false;
            }
            received += chunk.size();
            if (progress)
                progress(progress_event(chunk.size()));
            return true;
        }};
    auto sent = http::send_streamed(*client, updater_request(url), handlers);
    // The file is flushed and closed on every path, so the descriptor never stays open; a failed
    // fsync or close counts as a write failure.
    bool flushed = ::fsync(fd) == 0;
    int close_error = ::close(fd) == 0 && flushed ? 0 : errno;
    if (!sent || !failure.empty() || close_error != 0) {
        discard_package(package);
        // A handler's own message wins over the transport error, and both win over the close
        // error.
        if (!failure.empty())
            return std::unexpected(failure);
        if (!sent)
            return std::unexpected("Package download failed: " + sent.error());
        return std::unexpected("Failed to write the package: " +
                               platform::system_message(close_error));
    }
    if (progress)
        progress(json::write_compact({{"event", "Finished"}}));
    return package;
}

} // namespace veltrane::updater

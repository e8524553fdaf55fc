/*
 * Downloads an update package over https into a fresh private folder and streams it through two
 * handlers. on_head accepts only a 2xx status with an announced length within max_package_bytes.
 * on_chunk refuses bytes beyond that length and writes the rest to the package file. Each handler
 * records a failure text and returns false to stop the transfer. After the transfer the file is
 * closed; if a handler, the send or the close failed, the whole folder is removed, and the reason
 * is returned in that order of precedence.
 */
#include "self_update/package_download.hpp"

#include "http/http_client.hpp"
#include "platform/package_file.hpp"
#include "self_update/updater_http.hpp"
#include "text/http_status.hpp"
#include "json/write.hpp"

#include <fmt/format.h>
#include <optional>

namespace veltrane::self_update {
namespace {

std::string started_event(std::optional<std::uint64_t> length) {
    json::Ordered data = json::Ordered::object();
    data["contentLength"] = length ? json::Ordered(*length) : json::Ordered(nullptr);
    return json::write_compact({{"event", "Started"}, {"data", data}});
}

std::string progress_event(std::size_t chunk) {
    return json::write_compact({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
}

std::string too_large(std::uint64_t cap) {
    return fmt::format("The update package is larger than {} bytes", cap);
}

} // namespace

std::string package_file_name(std::string_view url) {
    auto path = url.substr(0, url.find_first_of("?#"));
    if (auto scheme = path.find("://"); scheme != std::string_view::npos)
        path.remove_prefix(scheme + 3);
    auto slash = path.rfind('/');
    auto name = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Only ASCII letters, digits, '.', '_' and '-', at most 128 characters and no leading dot, so
    // the name stays inside the folder; anything else, such as "..", gets the fixed name.
    bool plain = !name.empty() && name.front() != '.' && name.size() <= 128 &&
                 name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                        "0123456789._-") == std::string_view::npos;
    return plain ? std::string(name) : std::string("kess-launcher-installer");
}

void discard_package(const DownloadedPackage& package) {
    std::error_code ec;
    // Removal failures are not passed to the caller.
    std::filesystem::remove_all(package.folder, ec);
}

std::expected<DownloadedPackage, std::string> download_package(const UpdaterSettings& settings,
                                                               const std::string& url,
                                                               const ProgressSink& progress) {
    if (!is_https_url(url))
        return std::unexpected(
            fmt::format("The update package must come from an https address: {}", url));
    auto client = updater_client(settings, settings.timeouts);
    if (!client)
        return std::unexpected(client.error());
    auto folder = platform::make_private_folder(settings.temp_root);
    if (!folder)
        return std::unexpected(folder.error());
    // The package file sits directly in the new folder, so removing the folder removes the file
    // too.
    DownloadedPackage package{*folder, *folder / package_file_name(url)};
    auto file = platform::create_package_file(package.file);
    if (!file) {
        discard_package(package);
        return std::unexpected(file.error());
    }

    std::uint64_t received = 0;
    std::uint64_t announced = 0; // at most the cap
    std::string failure;
    http::StreamHandlers handlers;
    handlers.on_head = [&](const http::ResponseHead& head) {
        if (head.status < 200 || head.status >= 300) {
            failure = fmt::format("Package download failed: {}", text::status_text(head.status));
            return false;
        }
        // The package's length must be announced and within the cap: a body without an end
        // (chunked and never finished) is refused before it starts, as one announced too long.
        auto length = head.content_length;
        if (!length) {
            failure = "Package download failed: the server did not announce the package's length";
            return false;
        }
        if (*length > settings.max_package_bytes) {
            failure = too_large(settings.max_package_bytes);
            return false;
        }
        announced = *length;
        if (progress)
            progress(started_event(length));
        return true;
    };
    handlers.on_chunk = [&](std::string_view chunk) {
        // Checked before writing, so the file never passes the announced length: with 1000
        // announced and 900 received, a 200-byte chunk is refused whole.
        if (received + chunk.size() > announced) {
            failure = fmt::format(
                "Package download failed: the body is longer than the {} bytes announced",
                announced);
            return false;
        }
        if (auto written = platform::write_package_bytes(*file, chunk); !written) {
            failure = written.error();
            return false;
        }
        received += chunk.size();
        if (progress)
            progress(progress_event(chunk.size()));
        return true;
    };
    // A package may take long to arrive: bounded by the stall rule, not a whole-request limit.
    auto request = updater_request(url);
    request.long_transfer = true;
    auto sent = http::send_streamed(*client, request, handlers);
    // The file is closed whether or not the transfer worked, before the folder may be removed.
    auto closed = platform::close_package_file(*file);
    if (!sent || !failure.empty() || !closed) {
        discard_package(package);
        if (!failure.empty())
            return std::unexpected(failure);
        if (!sent)
            return std::unexpected("Package download failed: " + sent.error().message);
        return std::unexpected(closed.error());
    }
    if (progress)
        progress(json::write_compact({{"event", "Finished"}}));
    return package;
}

} // namespace veltrane::self_update

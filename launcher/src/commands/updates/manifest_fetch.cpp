/*
 * Downloads a manifest through cdn_get and then parses it. The head callback stops the transfer on
 * a non-2xx status or on a declared length above MAX_MANIFEST_BYTES. The chunk callback collects
 * the body. The result is then checked in a fixed order: head refusal, oversize body, transfer
 * failure, and only then parsing, which also checks each file path.
 */
#include "commands/updates/manifest_fetch.hpp"

#include "commands/updates/cdn_get.hpp"
#include "commands/updates/manifest_paths.hpp"
#include "text/http_status.hpp"

#include <fmt/format.h>
#include <optional>

namespace veltrane {
namespace {

std::string too_large(std::uint64_t length) {
    return fmt::format("Manifest too large ({} bytes, max {})", length, MAX_MANIFEST_BYTES);
}

} // namespace

std::expected<BuildManifest, std::string>
fetch_manifest(const http::Client& client, const std::string& url, json::Parser& reader) {
    std::optional<std::string> refusal; // set when the head stops the transfer
    std::string body;
    std::uint64_t received = 0; // counted on past the cap (not kept) to report the real length
    auto result = cdn_get(client, url,
                          {[&](const http::ResponseHead& head) {
                               if (head.status < 200 || head.status > 299) {
                                   refusal = fmt::format("Manifest fetch failed (HTTP {})",
                                                         text::status_text(head.status));
                                   return false;
                               }
                               if (auto length = head.content_length;
                                   length && *length > MAX_MANIFEST_BYTES) {
                                   refusal = too_large(*length);
                                   return false;
                               }
                               return true;
                           },
                           [&](std::string_view chunk) {
                               // Once the running total passes the cap, the body is released and
                               // stays empty. For example, a body of 10485761 bytes with no
                               // Content-Length reports that length.
                               received += chunk.size();
                               if (received <= MAX_MANIFEST_BYTES)
                                   body.append(chunk);
                               else
                                   std::string().swap(body);
                               return true;
                           }});
    // Checked before the transfer result, so the refusal's message is returned even when cdn_get
    // also ends in error after the head callback said no.
    if (refusal)
        return std::unexpected(*refusal);
    // An oversize body that also ended in a read error still reports its size rather than the read
    // error.
    if (received > MAX_MANIFEST_BYTES)
        return std::unexpected(too_large(received));
    // The message prefix depends on the error's after_head flag.
    if (!result)
        return std::unexpected(
            (result.error().after_head ? "Manifest read error: " : "Manifest fetch error: ") +
            result.error().message);
    return manifest_from_body(body, reader);
}

std::expected<BuildManifest, std::string> manifest_from_body(std::string_view body,
                                                             json::Parser& reader) {
    auto manifest = build_manifest_from_json(body, reader);
    if (!manifest)
        return std::unexpected("Manifest parse error: " + manifest.error());
    // The first path that fails validation ends the whole read with that path's refusal message.
    for (const auto& file : manifest->files)
        if (auto ok = validate_manifest_path(file.path); !ok)
            return std::unexpected(ok.error());
    return std::move(*manifest);
}

} // namespace veltrane

/*
 * Builds a channel's latest.json address, streams that pointer under a status rule and a size cap,
 * and turns network, size and decode failures into prefixed messages. fetch_channel_build chains
 * the steps: the pointer first, then, only when the caller's predicate agrees, resolving the
 * manifest URL and fetching the manifest, with each step's error passed through unchanged.
 */
#include "commands/updates/channel_pointer.hpp"

#include "commands/updates/cdn_get.hpp"
#include "commands/updates/manifest_fetch.hpp"
#include "commands/updates/manifest_url.hpp"
#include "text/http_status.hpp"

#include <fmt/format.h>
#include <optional>

namespace veltrane {

std::string channel_pointer_url(std::string_view cdn_url, std::string_view channel) {
    return fmt::format("{}/{}/latest.json", cdn_url, channel);
}

std::expected<LatestInfo, std::string>
fetch_channel_pointer(const http::Client& client, const std::string& url, StatusRule rule) {
    // The handlers record here why they stopped the stream, and these reasons are reported ahead
    // of any error that `got` carries.
    std::optional<std::string> refusal;
    std::string body;
    bool too_long = false;
    auto got = cdn_get(client, url,
                       {[&](const http::ResponseHead& head) {
                            if (rule == StatusRule::refuse_failures &&
                                (head.status < 200 || head.status > 299)) {
                                refusal = fmt::format("Failed to check updates (HTTP {})",
                                                      text::status_text(head.status));
                                return false;
                            }
                            return true;
                        },
                        [&](std::string_view chunk) {
                            // A pointer is a few hundred bytes; a body without end is refused.
                            if (body.size() + chunk.size() > MAX_MANIFEST_BYTES) {
                                too_long = true;
                                return false;
                            }
                            // Reached only while the total stays within MAX_MANIFEST_BYTES, so a
                            // body of exactly that size is kept; one byte more and the whole chunk
                            // is refused.
                            body.append(chunk);
                            return true;
                        }});
    if (refusal)
        return std::unexpected(*refusal);
    if (too_long)
        return std::unexpected(
            fmt::format("Parse error: body larger than {} bytes", MAX_MANIFEST_BYTES));
    // `after_head` means the response head was complete, so the body could not be read, which
    // counts as a parse error rather than a network one.
    if (!got)
        return std::unexpected((got.error().after_head ? "Parse error: " : "Network error: ") +
                               got.error().message);
    auto latest = latest_info_from_json(body);
    if (!latest)
        return std::unexpected("Parse error: " + latest.error());
    return std::move(*latest);
}

std::expected<ChannelBuild, std::string>
fetch_channel_build(const http::Client& client, std::string_view cdn_url, std::string_view channel,
                    StatusRule rule, const std::function<bool(const LatestInfo&)>& wanted,
                    json::Parser& reader) {
    auto latest = fetch_channel_pointer(client, channel_pointer_url(cdn_url, channel), rule);
    if (!latest)
        return std::unexpected(latest.error());
    ChannelBuild build{std::move(*latest), std::nullopt};
    // When the caller declines, the result holds only the pointer and `manifest` stays empty; no
    // manifest URL is resolved or fetched.
    if (!wanted(build.pointer))
        return build;
    auto url = resolve_manifest_url(cdn_url, build.pointer.manifest_url, channel);
    if (!url)
        return std::unexpected(url.error());
    auto manifest = fetch_manifest(client, *url, reader);
    if (!manifest)
        return std::unexpected(manifest.error());
    build.manifest = std::move(*manifest);
    return build;
}

} // namespace veltrane

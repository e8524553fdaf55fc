#pragma once
// The page's content-security policy: the configured text and its completion for one page, which
// adds script-src with 'self' and the page's script hashes.

#include <span>
#include <string>
#include <string_view>

namespace veltrane {

// Subdomains of this host serve the news images and the release document.
inline constexpr std::string_view object_storage_domain = "veltrane-storage.net";
inline constexpr std::string_view web_font_stylesheet_host = "https://fonts.googleapis.com";
inline constexpr std::string_view web_font_file_host = "https://fonts.gstatic.com";

// default-src, img-src, style-src and font-src, in this order.
std::string configured_content_policy();

// The policy sent with an HTML page: the configured directives in their order and unchanged,
// then script-src with 'self' and the script hashes (created when missing). Style-src gets no hash:
// one would switch off its 'unsafe-inline'. `extra` directives ("media-src 'self' blob:") are
// appended when their directive is not configured already.
std::string complete_content_policy(std::string_view policy,
                                    std::span<const std::string> script_hashes,
                                    std::span<const std::string> extra = {});

} // namespace veltrane

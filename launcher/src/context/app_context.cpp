/*
 * Assembles the AppContext from compile-time product data, build settings and the embedded page.
 * Helpers parse the fixed development-server address into scheme, host, port and path. That
 * address, the launcher version and the presence of /index.html are checked, and any failure is
 * thrown, because it can only come from the launcher's own constants. The embedded files move into
 * a shared PageFiles last.
 */
#include "context/app_context.hpp"

#include "build_settings.hpp"
#include "config/app_identity.hpp"
#include "context/content_policy.hpp"

#include <charconv>
#include <stdexcept>

namespace veltrane {
namespace {

// Accepts only a plain run of decimal digits that fits unsigned. Empty text, a leading zero as in
// "080", a sign, or trailing characters as in "80x" give none. A lone "0" parses and is left to
// the caller to refuse.
std::optional<unsigned> parse_number(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<DevServerAddress> parse_dev_url(std::string_view url) {
    DevServerAddress a;
    auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos)
        return std::nullopt;
    a.scheme = url.substr(0, scheme_end);
    auto rest = url.substr(scheme_end + 3);
    auto path_start = rest.find('/');
    auto authority = rest.substr(0, path_start);
    a.path = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));
    auto colon = authority.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    a.host = authority.substr(0, colon);
    auto port = parse_number(authority.substr(colon + 1));
    if (!port || *port == 0 || *port > 65535 || a.scheme != "http")
        return std::nullopt;
    a.port = *port;
    return a;
}

} // namespace

AppContext build_app_context(EmbeddedAssets assets) {
    AppContext c;
    c.product_name = product_name;
    c.version = launcher_version_text;
    c.identifier = application_identifier;
    c.windows = {WindowDefinition{}};
    c.content_policy = configured_content_policy();

    auto dev = parse_dev_url("http://localhost:1420/");
    if (!dev)
        throw std::runtime_error("the development page address does not parse");
    c.dev_url = *dev;
    c.frontend_dist = "../dist";
    c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                      "icons/icon.icns", "icons/icon.ico"};
    c.link_opener_open = true;
    c.updater.endpoints = {std::string(build_settings::updater_endpoint)};
    c.updater.pubkey = build_settings::updater_pubkey;
    c.updater.platform_key = build_settings::updater_platform;
    c.updater.current_version = launcher_version_text;

    auto version = text::parse_semver(launcher_version_text);
    if (!version)
        throw std::runtime_error("the launcher version does not parse as a semantic version");
    c.package = PackageInfo{std::string(product_name),          *version,
                            std::string(launcher_version_text), "Veltrane",
                            "Veltrane - Game Launcher",         "kess-launcher"};

    c.permissions = build_permission_authority();
    c.window_icon = default_window_icon();

    // /index.html is the last fallback of resolve_page_request, so every page request depends on
    // it being present.
    bool has_index = false;
    for (const auto& f : assets.files)
        has_index = has_index || f.path == "/index.html";
    if (!has_index)
        throw std::runtime_error("the embedded page has no /index.html");
    // The assets are moved in. Every copy of the context shares this one PageFiles and its decode
    // cache.
    c.page_files = std::make_shared<const PageFiles>(std::move(assets));
    return c;
}

} // namespace veltrane

/*
 * Checks build_app_context on the tests' embedded page. The tests cover the fixed product, window,
 * package and updater values it returns, the exception it throws when the page has no
 * "/index.html", and which version texts text::parse_semver accepts.
 */
#include "context/app_context.hpp"
#include "context/content_policy.hpp"
#include "fixture_assets.hpp"
#include "self_update/minisign.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace veltrane {
namespace {

TEST(AppContext, UpdaterSettingsHoldAnHttpsEndpointAndAReadableKey) {
    const auto s = build_app_context(fixture_page_assets()).updater;
    ASSERT_EQ(s.endpoints.size(), 1u);
    EXPECT_TRUE(s.endpoints[0].starts_with("https://")) << s.endpoints[0];
    // The key setting is 152 characters long, and read_public_key_setting must be able to read it
    // as it stands.
    EXPECT_EQ(s.pubkey.size(), 152u);
    EXPECT_TRUE(self_update::read_public_key_setting(s.pubkey).has_value());
    EXPECT_EQ(s.current_version, "1.2.3");
    EXPECT_EQ(s.platform_key, "linux-x86_64");
}

TEST(AppContext, FixedValues) {
    AppContext c = build_app_context(fixture_page_assets());
    EXPECT_EQ(c.product_name, "Veltrane");
    EXPECT_EQ(c.version, "1.2.3");
    EXPECT_EQ(c.identifier, "com.veltrane.launcher");
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows.front();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Veltrane");
    EXPECT_EQ(w.page, "index.html");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 800);
    EXPECT_EQ(w.min_width, 960);
    EXPECT_EQ(w.min_height, 640);
    // The flags are joined into a single expectation, so a failure does not say which flag was
    // wrong.
    EXPECT_TRUE(w.centered && w.resizable && w.transparent && w.shadow && w.visible);
    EXPECT_FALSE(w.decorations || w.maximized || w.fullscreen || w.always_on_top);
    EXPECT_EQ(c.content_policy, configured_content_policy());
    EXPECT_EQ(c.dev_url.host, "localhost");
    EXPECT_EQ(c.dev_url.port, 1420u);
    EXPECT_EQ(c.frontend_dist, "../dist");
    EXPECT_EQ(c.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                        "icons/128x128@2x.png", "icons/icon.icns",
                                                        "icons/icon.ico"}));
    ASSERT_EQ(c.updater.endpoints.size(), 1u);
    EXPECT_TRUE(c.updater.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(c.updater.endpoints[0].ends_with("/kess-launcher/latest.json"));
    EXPECT_EQ(c.updater.pubkey.size(), 152u);
    EXPECT_EQ(c.package.name, "Veltrane");
    EXPECT_EQ(c.package.version.major, 1u);
    EXPECT_EQ(c.package.version.minor, 2u);
    EXPECT_EQ(c.package.version.patch, 3u);
    EXPECT_EQ(c.package.description, "Veltrane - Game Launcher");
    EXPECT_EQ(c.package.package_name, "kess-launcher");
    // An icon 16 pixels wide with 1024 RGBA bytes is 1024 / (16 × 4) = 16 pixels tall.
    EXPECT_EQ(c.window_icon.width, 16);
    EXPECT_EQ(c.window_icon.rgba.size(), 1024u);
    ASSERT_TRUE(c.page_files);
    // Page file paths are stored with a leading slash.
    EXPECT_TRUE(c.page_files->contains("/index.html"));
}

TEST(AppContext, APageWithoutIndexFailsTheBuild) {
    EmbeddedAssets assets = fixture_page_assets();
    // Only the index entry is removed, so the exception comes from its absence alone.
    std::erase_if(assets.files, [](const EmbeddedFile& f) { return f.path == "/index.html"; });
    EXPECT_THROW(build_app_context(std::move(assets)), std::runtime_error);
}

TEST(AppContext, SemanticVersions) {
    EXPECT_TRUE(text::parse_semver("1.2.3"));
    EXPECT_TRUE(text::parse_semver("0.0.0"));
    // Only exactly three dot-separated parts of digits pass. The rejected texts cover two or four
    // parts, a leading zero, a non-digit part, an empty text, a "v" prefix and an empty middle
    // part.
    for (const char* bad : {"1.2", "1.2.3.4", "01.2.3", "1.2.x", "", "v1.2.3", "1..3"})
        EXPECT_FALSE(text::parse_semver(bad)) << bad;
}

} // namespace
} // namespace veltrane

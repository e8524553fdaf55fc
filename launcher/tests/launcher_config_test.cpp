/*
 * Tests how the launcher settings are found. `load_launcher_config_from` looks for
 * `launcher_config.json` in the folder of the given executable path and uses it whole when it
 * reads as a record. Otherwise, or when there is no path, it falls back to
 * `launcher_config_from_env`, which reads `KESS_` variables through an `EnvLookup` and fills in
 * defaults. Trailing slashes are dropped from both base addresses whichever source they come from.
 */
#include "build_settings.hpp"
#include "config/launcher_config.hpp"
#include "support/test_env.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace veltrane {
namespace {

// The map is copied into the lookup, so tests choose variables without touching the process
// environment; absent names give nullopt.
EnvLookup env_of(const std::map<std::string, std::string>& vars) {
    return [vars](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
}

class ConfigBesideExecutable : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override { dir = test::make_temp_folder("veltrane-config-"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    LauncherConfig load(const std::string& file_text,
                        const std::map<std::string, std::string>& env) {
        // Binary mode writes the text byte for byte with no newline translation. `launcher` is
        // only a path whose folder is searched; it need not exist.
        std::ofstream(dir / "launcher_config.json", std::ios::binary) << file_text;
        return load_launcher_config_from(dir / "launcher", env_of(env));
    }
};

constexpr const char* kValid =
    R"({"nakama_url":"https://gs.example:7350","nakama_key":"k","cdn_url":"https://cdn.example/b"})";

TEST_F(ConfigBesideExecutable, AValidFileIsUsedWholeAndTheEnvironmentIgnored) {
    // The environment asks for dev mode and a hub, but a usable file wins, so neither is applied.
    auto c = load(kValid, {{"KESS_DEV_MODE", "1"}, {"KESS_HUB_ADDRESS", "hub"}});
    EXPECT_EQ(c.nakama_url, "https://gs.example:7350");
    EXPECT_EQ(c.cdn_url, "https://cdn.example/b");
    EXPECT_FALSE(c.dev_mode);
    EXPECT_EQ(c.hub_address, "");
}

// Both base addresses are joined with "/" and a path: a trailing "/" is dropped where they are
// read, from either source; the other texts stay as written.
TEST_F(ConfigBesideExecutable, TrailingSlashesOfTheBaseAddressesAreDropped) {
    // Both slashes of `b//` are dropped; the key and hub address keep theirs.
    auto c = load(R"({"nakama_url":"https://gs.example:7350/","nakama_key":"k/",)"
                  R"("cdn_url":"https://cdn.example/b//","hub_address":"hub/"})",
                  {});
    EXPECT_EQ(c.nakama_url, "https://gs.example:7350");
    EXPECT_EQ(c.cdn_url, "https://cdn.example/b");
    EXPECT_EQ(c.nakama_key, "k/");
    EXPECT_EQ(c.hub_address, "hub/");
    // With the file gone, the second load reads the environment.
    std::filesystem::remove(dir / "launcher_config.json");
    c = load_launcher_config_from(dir / "launcher", env_of({{"KESS_NAKAMA_URL", "http://h:1/"},
                                                            {"KESS_CDN_URL", "http://c/x/"}}));
    EXPECT_EQ(c.nakama_url, "http://h:1");
    EXPECT_EQ(c.cdn_url, "http://c/x");
}

TEST_F(ConfigBesideExecutable, UnusableFilesFallBackToTheEnvironment) {
    // Each text is unusable in one way: a missing `cdn_url`, a null `dev_mode`, a leading
    // byte-order mark, trailing text, an eight-item list, or a repeated `nakama_key`.
    for (const std::string& text :
         {std::string(R"({"nakama_url":"u","nakama_key":"k"})"),
          std::string(R"({"nakama_url":"u","nakama_key":"k","cdn_url":"c","dev_mode":null})"),
          std::string("\xEF\xBB\xBF") + kValid, std::string(kValid) + " x",
          std::string(R"(["u","k","c",false,"h","e","k","extra"])"),
          std::string(
              R"({"nakama_url":"\u00e9","nakama_key":"k","cdn_url":"c","nakama_key":"k2"})")}) {
        auto c = load(text, {{"KESS_NAKAMA_URL", "from-env"}});
        EXPECT_EQ(c.nakama_url, "from-env") << text;
    }
}

TEST_F(ConfigBesideExecutable, ListFormAndUnknownKeys) {
    // List form is positional: `nakama_url`, `nakama_key`, `cdn_url`, then `dev_mode`.
    auto c = load(R"(["u","k","c",true])", {});
    EXPECT_EQ(c.cdn_url, "c");
    EXPECT_TRUE(c.dev_mode);
    c = load(R"({"nakama_url":"u","nakama_key":"k","cdn_url":"c","other":[1]})", {});
    EXPECT_EQ(c.nakama_key, "k");
}

TEST(ConfigFromEnvironment, DefaultsAndValues) {
    auto c = launcher_config_from_env(env_of({}));
    EXPECT_EQ(c.nakama_url, "http://127.0.0.1:7350");
    EXPECT_EQ(c.nakama_key, build_settings::builtin_nakama_key);
    EXPECT_EQ(c.nakama_key.size(), 33u);
    EXPECT_TRUE(c.cdn_url.starts_with("https://") && c.cdn_url.ends_with("/kess-builds"));
    EXPECT_FALSE(c.dev_mode);
    EXPECT_EQ(c.hub_address + c.tolvane_endpoint + c.tolvane_key, "");

    // A variable set to empty is taken as empty, not replaced by its default.
    c = launcher_config_from_env(env_of({{"KESS_NAKAMA_URL", ""}, {"KESS_TOLVANE_KEY", "t"}}));
    EXPECT_EQ(c.nakama_url, "");
    EXPECT_EQ(c.tolvane_key, "t");
}

TEST(ConfigFromEnvironment, DevModeWords) {
    // Only "1" or "true" in any letter case turns dev mode on; nothing is trimmed, so padded or
    // longer words stay off.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},      {"true", true},   {"TRUE", true},   {"tRuE", true},
        {" true", false}, {"true ", false}, {"yes", false},   {"2", false},
        {"0", false},     {"", false},      {"truee", false}, {"t\xC3\xBC", false}};
    for (auto [value, expected] : cases)
        EXPECT_EQ(launcher_config_from_env(env_of({{"KESS_DEV_MODE", value}})).dev_mode, expected)
            << '"' << value << '"';
}

TEST(ConfigFromEnvironment, NoExecutableFolderMeansEnvironment) {
    // With no executable path, no file is looked for.
    auto c = load_launcher_config_from(std::nullopt, env_of({{"KESS_CDN_URL", "x"}}));
    EXPECT_EQ(c.cdn_url, "x");
}

} // namespace
} // namespace veltrane

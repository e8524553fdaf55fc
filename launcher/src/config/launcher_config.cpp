/*
 * Builds the launcher's configuration once per process. A launcher_config.json beside the
 * executable is read through a JSON record that names each field and says whether it must be
 * present. When that file is absent, unreadable or fails to parse, every field comes from KESS_
 * environment variables with built-in fallbacks instead. Either way, the Nakama and CDN base
 * addresses lose any trailing slashes before launcher_config() caches the result.
 */
#include "config/launcher_config.hpp"

#include "build_settings.hpp"
#include "platform/files.hpp"
#include "text/utf8.hpp"
#include "json/record.hpp"

#include <cstdlib>

namespace veltrane {
namespace {

using json::field;
using json::Presence;

// The record maps JSON keys to LauncherConfig members. nakama_url, nakama_key and cdn_url are
// required, so a file missing any of them fails to parse, and then the environment supplies the
// whole configuration; the two sources are never merged field by field.
const json::Record<LauncherConfig>& config_record() {
    static const json::Record<LauncherConfig> record{
        "struct LauncherConfig",
        {
            field("nakama_url", &LauncherConfig::nakama_url),
            field("nakama_key", &LauncherConfig::nakama_key),
            field("cdn_url", &LauncherConfig::cdn_url),
            field("dev_mode", &LauncherConfig::dev_mode, Presence::optional),
            field("hub_address", &LauncherConfig::hub_address, Presence::optional),
            field("tolvane_endpoint", &LauncherConfig::tolvane_endpoint, Presence::optional),
            field("tolvane_key", &LauncherConfig::tolvane_key, Presence::optional),
        }};
    return record;
}

// Dev mode is on only for "1" or a four-letter value equal to "true" in any letter case, so "TRUE"
// and "True" count. "yes", "on", "0" or an unset variable give false.
bool dev_mode_value(const std::optional<std::string>& v) {
    if (!v)
        return false;
    if (*v == "1")
        return true;
    if (v->size() != 4)
        return false;
    std::string lower;
    for (char c : *v)
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower == "true";
}

// Both base addresses are joined with "/" and a path: a trailing "/" would double it.
LauncherConfig with_bare_base_urls(LauncherConfig c) {
    // Removes every trailing slash, not just one, so "a//" becomes "a".
    for (auto* url : {&c.nakama_url, &c.cdn_url})
        while (url->ends_with('/'))
            url->pop_back();
    return c;
}

} // namespace

EnvLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v || !text::is_valid_utf8(v))
            return std::nullopt;
        return std::string(v);
    };
}

std::expected<LauncherConfig, std::string> launcher_config_from_json(std::string_view text) {
    return json::read_record_text(text, config_record());
}

LauncherConfig launcher_config_from_env(const EnvLookup& env) {
    LauncherConfig c;
    c.nakama_url = env("KESS_NAKAMA_URL").value_or("http://127.0.0.1:7350");
    c.nakama_key = env("KESS_NAKAMA_KEY").value_or(std::string(build_settings::builtin_nakama_key));
    c.cdn_url = env("KESS_CDN_URL").value_or(std::string(build_settings::builtin_cdn_url));
    c.dev_mode = dev_mode_value(env("KESS_DEV_MODE"));
    // An unset variable leaves these three addresses and keys empty.
    c.hub_address = env("KESS_HUB_ADDRESS").value_or("");
    c.tolvane_endpoint = env("KESS_TOLVANE_ENDPOINT").value_or("");
    c.tolvane_key = env("KESS_TOLVANE_KEY").value_or("");
    return c;
}

LauncherConfig load_launcher_config_from(const std::optional<std::filesystem::path>& executable,
                                         const EnvLookup& env) {
    if (executable && executable->has_parent_path()) {
        auto candidate = executable->parent_path() / "launcher_config.json";
        std::error_code ec;
        // The error_code overload keeps a failing existence check from throwing; such a failure
        // counts as no file.
        if (std::filesystem::exists(candidate, ec)) {
            if (auto text = platform::read_file(candidate)) {
                if (auto config = launcher_config_from_json(*text))
                    return with_bare_base_urls(std::move(*config));
            }
        }
    }
    return with_bare_base_urls(launcher_config_from_env(env));
}

LauncherConfig load_launcher_config() {
    return load_launcher_config_from(platform::own_executable_path(), process_environment());
}

const LauncherConfig& launcher_config() {
    static const LauncherConfig config = load_launcher_config(); // built once, thread-safe
    return config;
}

} // namespace veltrane

#pragma once
// The process-wide configuration: launcher_config.json beside the executable, or the KESS_
// environment variables with built-in defaults.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

struct LauncherConfig {
    std::string nakama_url;
    std::string nakama_key;
    std::string cdn_url;
    bool dev_mode = false;
    std::string hub_address;
    std::string tolvane_endpoint;
    std::string tolvane_key;
};

// Looks up one environment variable; none when unset or not valid UTF-8.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
EnvLookup process_environment();

// The once-built configuration; the first caller builds it, later callers read it.
const LauncherConfig& launcher_config();

LauncherConfig load_launcher_config();
// The same, with the executable's path and the environment given (tests).
LauncherConfig load_launcher_config_from(const std::optional<std::filesystem::path>& executable,
                                         const EnvLookup& env);

std::expected<LauncherConfig, std::string> launcher_config_from_json(std::string_view text);
LauncherConfig launcher_config_from_env(const EnvLookup& env);

} // namespace veltrane

/*
 * Resolves the per-user folders from the environment, or from a test's source when one is set.
 * HOME gives the profile and the base for the defaults, and XDG_CONFIG_HOME and XDG_DATA_HOME
 * replace those defaults only when they hold absolute paths.
 */
#include "platform/known_folders.hpp"

#include <cstdlib>

namespace veltrane::platform {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    std::filesystem::path p(value);
    if (!p.is_absolute())
        return std::nullopt; // XDG: relative values are to be ignored
    return p;
}

} // namespace

std::optional<KnownFolders> known_folders() {
    if (auto source = known_folders_source())
        return (*source)();
    auto home = absolute_env("HOME");
    if (!home)
        return std::nullopt;
    KnownFolders f;
    f.profile = *home;
    // E.g. HOME=/home/u with XDG_CONFIG_HOME="cfg" gives /home/u/.config, because the relative
    // value is dropped.
    f.roaming_app_data = absolute_env("XDG_CONFIG_HOME").value_or(*home / ".config");
    f.local_app_data = absolute_env("XDG_DATA_HOME").value_or(*home / ".local" / "share");
    return f;
}

std::filesystem::path fallback_install_folder() {
    return "/tmp/Veltrane/Game";
}

} // namespace veltrane::platform

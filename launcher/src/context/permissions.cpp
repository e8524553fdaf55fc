/*
 * Builds the command grant for the window main and answers the permission check against it. Each
 * command list below is turned by grant into keys of the form plugin:<service>|<command>, and each
 * key gets one entry for local pages in main. build_permission_authority applies the lists in a
 * fixed order. command_allowed then looks keys up in the finished map, which is only read after it
 * is built.
 */
#include "context/permissions.hpp"

#include <algorithm>
#include <array>

namespace veltrane {
namespace {

using Names = std::span<const std::string_view>;

// The default permission sets of the services, as command names.
constexpr std::array<std::string_view, 7> app_default{
    "version",           "name",           "shell_version", "identifier", "bundle_type",
    "register_listener", "remove_listener"};
// Each declared count must equal the number of names listed: a longer list fails to compile, and a
// shorter one leaves extra default elements that grant would also walk.
constexpr std::array<std::string_view, 4> event_default{"listen", "unlisten", "emit", "emit_to"};
constexpr std::array<std::string_view, 5> image_default{"new", "from_bytes", "from_path", "rgba",
                                                        "size"};
constexpr std::array<std::string_view, 22> menu_default{"new",
                                                        "append",
                                                        "prepend",
                                                        "insert",
                                                        "remove",
                                                        "remove_at",
                                                        "items",
                                                        "get",
                                                        "popup",
                                                        "create_default",
                                                        "set_as_app_menu",
                                                        "set_as_window_menu",
                                                        "text",
                                                        "set_text",
                                                        "is_enabled",
                                                        "set_enabled",
                                                        "set_accelerator",
                                                        "set_as_windows_menu_for_nsapp",
                                                        "set_as_help_menu_for_nsapp",
                                                        "is_checked",
                                                        "set_checked",
                                                        "set_icon"};
constexpr std::array<std::string_view, 8> path_default{
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute"};
constexpr std::array<std::string_view, 1> resources_default{"close"};
constexpr std::array<std::string_view, 11> tray_default{"new",
                                                        "get_by_id",
                                                        "remove_by_id",
                                                        "set_icon",
                                                        "set_menu",
                                                        "set_tooltip",
                                                        "set_title",
                                                        "set_visible",
                                                        "set_temp_dir_path",
                                                        "set_icon_as_template",
                                                        "set_show_menu_on_left_click"};
constexpr std::array<std::string_view, 4> webview_default{
    "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};
constexpr std::array<std::string_view, 26> window_default{
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "internal_toggle_maximize"};
// Window commands outside its default set; they are granted once only, so each gets a single
// entry, unlike the window_default commands.
constexpr std::array<std::string_view, 4> window_extra{"minimize", "close", "start_dragging",
                                                       "toggle_maximize"};
constexpr std::array<std::string_view, 5> dialog_default{"open", "save", "message", "ask",
                                                         "confirm"};
// Only open is granted for the shell service; any other shell key is absent from the map and so is
// refused.
constexpr std::array<std::string_view, 1> shell_open{"open"};
constexpr std::array<std::string_view, 14> store_default{
    "load",  "get_store", "set",    "get",     "has",    "delete", "clear",
    "reset", "keys",      "values", "entries", "length", "reload", "save"};
constexpr std::array<std::string_view, 4> updater_default{"check", "download", "install",
                                                          "download_and_install"};

// These are already full keys, so build_permission_authority inserts them as they stand rather
// than through grant, which adds its own plugin: prefix and service.
constexpr std::array<std::string_view, 3> token_store{
    "plugin:token-store|load", "plugin:token-store|save", "plugin:token-store|clear"};

// Holds views, not copies; the names it points at are literals and static arrays, so they outlive
// every use in grant.
struct GrantedSet {
    std::string_view service;
    Names commands;
};

// Example: service dialog with command save gives the key plugin:dialog|save. operator[] creates
// the key's vector on first use, and an entry is appended every time, never merged, so granting a
// set twice doubles its entries.
void grant(PermissionAuthority& authority, const GrantedSet& set) {
    for (auto command : set.commands) {
        std::string key = "plugin:";
        key += set.service;
        key += '|';
        key += command;
        authority.allowed[key].push_back(GrantEntry{CallOrigin::local, {"main"}});
    }
}

} // namespace

PermissionAuthority build_permission_authority() {
    // Core's default set holds the default sets of the nine core services; the window default set
    // is granted once more on its own, so its commands carry two entries.
    const GrantedSet core_default[] = {
        {"path", path_default},           {"event", event_default}, {"window", window_default},
        {"webview", webview_default},     {"app", app_default},     {"image", image_default},
        {"resources", resources_default}, {"menu", menu_default},   {"tray", tray_default},
    };
    PermissionAuthority authority;
    for (const auto& set : core_default)
        grant(authority, set);
    grant(authority, {"window", window_default});
    grant(authority, {"window", window_extra});
    grant(authority, {"dialog", dialog_default});
    grant(authority, {"shell", shell_open});
    grant(authority, {"store", store_default});
    grant(authority, {"updater", updater_default});
    // The same entry that grant gives: local origin, window main only.
    for (auto key : token_store)
        authority.allowed[std::string(key)].push_back(GrantEntry{CallOrigin::local, {"main"}});
    return authority;
}

// The map's transparent comparator lets find take the string_view without building a string. An
// unknown key is refused at once; otherwise one entry must match the origin and list the window
// label exactly. Example: plugin:dialog|open from main with a local page is allowed; the same call
// from a remote page, or from a window labelled other, is refused.
bool command_allowed(const PermissionAuthority& authority, std::string_view key,
                     std::string_view window_label, CallOrigin origin) {
    auto it = authority.allowed.find(key);
    if (it == authority.allowed.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(), [&](const GrantEntry& e) {
        return e.origin == origin && std::find(e.window_labels.begin(), e.window_labels.end(),
                                               window_label) != e.window_labels.end();
    });
}

// Example: plugin:shell|execute gives "Command plugin:shell|execute not allowed by ACL".
std::string refusal_text(std::string_view key) {
    return "Command " + std::string(key) + " not allowed by ACL";
}

// The span views the static array, so it stays valid for the whole program.
std::span<const std::string_view> token_store_keys() {
    return token_store;
}

} // namespace veltrane

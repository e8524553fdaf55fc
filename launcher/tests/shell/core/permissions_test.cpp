/*
 * Checks the authority returned by build_permission_authority against a hand-built list of granted
 * command keys. The authority must hold exactly those keys plus token_store_keys, refuse keys that
 * are near misses or not listed, and pass a granted key only for a local call from the window
 * labelled "main". granted() builds its set once, in a function-local static.
 */
#include "context/permissions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace veltrane {
namespace {

// The 116 granted command keys, by service.
const std::set<std::string>& granted() {
    // Each key is built as "plugin:" + service + "|" + command, so "window" with "minimize" gives
    // "plugin:window|minimize". The counts per service (7, 5, 4, 5, 22, 8, 1, 1, 14, 11, 4, 4, 30)
    // add up to 116.
    static const std::set<std::string> keys = [] {
        const std::pair<const char*, std::vector<const char*>> table[] = {
            {"app",
             {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
              "version", "shell_version"}},
            {"dialog", {"ask", "confirm", "message", "open", "save"}},
            {"event", {"emit", "emit_to", "listen", "unlisten"}},
            {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
            {"menu",
             {"append",
              "create_default",
              "get",
              "insert",
              "is_checked",
              "is_enabled",
              "items",
              "new",
              "popup",
              "prepend",
              "remove",
              "remove_at",
              "set_accelerator",
              "set_as_app_menu",
              "set_as_help_menu_for_nsapp",
              "set_as_window_menu",
              "set_as_windows_menu_for_nsapp",
              "set_checked",
              "set_enabled",
              "set_icon",
              "set_text",
              "text"}},
            {"path",
             {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
            {"resources", {"close"}},
            {"shell", {"open"}},
            {"store",
             {"clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load",
              "reload", "reset", "save", "set", "values"}},
            {"tray",
             {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
              "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
              "set_visible"}},
            {"updater", {"check", "download", "download_and_install", "install"}},
            {"webview",
             {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
            {"window",
             {"available_monitors",
              "current_monitor",
              "cursor_position",
              "get_all_windows",
              "inner_position",
              "inner_size",
              "internal_toggle_maximize",
              "is_always_on_top",
              "is_closable",
              "is_decorated",
              "is_enabled",
              "is_focused",
              "is_fullscreen",
              "is_maximizable",
              "is_maximized",
              "is_minimizable",
              "is_minimized",
              "is_resizable",
              "is_visible",
              "monitor_from_point",
              "outer_position",
              "outer_size",
              "primary_monitor",
              "scale_factor",
              "theme",
              "title",
              "close",
              "minimize",
              "start_dragging",
              "toggle_maximize"}},
        };
        // A std::set drops a repeated key without any error, so a name listed twice would only
        // show up as a smaller size.
        std::set<std::string> out;
        for (const auto& [service, commands] : table)
            for (const char* c : commands)
                out.insert(std::string("plugin:") + service + "|" + c);
        return out;
    }();
    return keys;
}

TEST(Permissions, ExactlyTheGrantedKeysPlusTheTokenStore) {
    // The size is checked before anything else, so a duplicated or missing name in the table fails
    // here and does not show up later as a confusing set difference.
    ASSERT_EQ(granted().size(), 116u);
    auto authority = build_permission_authority();
    std::set<std::string> held;
    // The list lengths are summed, so a key granted through two sets counts twice.
    std::size_t entries = 0;
    for (const auto& [key, list] : authority.allowed) {
        held.insert(key);
        entries += list.size();
    }
    std::set<std::string> expected = granted();
    for (auto k : token_store_keys())
        expected.insert(std::string(k));
    // Set equality fails on an extra key as well as on a missing one.
    EXPECT_EQ(held, expected);
    // 90 keys with one entry, the 26 of the window default set with two, 3 token-store keys.
    EXPECT_EQ(entries, 142u + 3u);
    // Every expected key must pass for a local call from "main", including the token-store keys.
    for (const auto& key : expected)
        EXPECT_TRUE(command_allowed(authority, key, "main", CallOrigin::local)) << key;
}

TEST(Permissions, RefusedKeys) {
    auto authority = build_permission_authority();
    // The list holds unlisted commands of granted services, commands of ungranted services, and
    // near misses: a different letter case, a trailing space, a key with no command and the bare
    // prefix. These show that no case folding or trimming takes place.
    const char* refused[] = {
        "plugin:window|set_title",
        "plugin:window|hide",
        "plugin:window|set_size",
        "plugin:window|create",
        "plugin:window|center",
        "plugin:window|maximize",
        "plugin:window|unminimize",
        "plugin:window|start_resize_dragging",
        "plugin:window|set_min_size",
        "plugin:shell|execute",
        "plugin:shell|kill",
        "plugin:shell|spawn",
        "plugin:shell|stdin_write",
        "plugin:webview|print",
        "plugin:webview|create_webview_window",
        "plugin:webview|set_webview_zoom",
        "plugin:app|app_hide",
        "plugin:app|set_app_theme",
        "plugin:app|default_window_icon",
        "plugin:app|remove_data_store",
        "plugin:fs|read_file",
        "plugin:window|Minimize",
        "plugin:window|minimize ",
        "plugin:window",
        "plugin:",
    };
    for (const char* key : refused)
        EXPECT_FALSE(command_allowed(authority, key, "main", CallOrigin::local)) << key;
}

TEST(Permissions, OnlyTheLauncherPageInMainIsGranted) {
    auto authority = build_permission_authority();
    // Each of these calls changes only one thing from a granted call: a remote origin, another
    // label, or "Main" with a capital letter. Each alone is enough to refuse the key.
    EXPECT_FALSE(command_allowed(authority, "plugin:window|minimize", "main", CallOrigin::remote));
    EXPECT_FALSE(command_allowed(authority, "plugin:window|minimize", "other", CallOrigin::local));
    EXPECT_FALSE(command_allowed(authority, "plugin:window|minimize", "Main", CallOrigin::local));
    // The refusal text wraps the full key as "Command <key> not allowed by ACL".
    EXPECT_EQ(refusal_text("plugin:window|set_title"),
              "Command plugin:window|set_title not allowed by ACL");
}

} // namespace
} // namespace veltrane

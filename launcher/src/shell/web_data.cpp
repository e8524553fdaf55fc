/*
 * Builds the WebKit context for the web view, with a data manager kept on disk under the
 * application data folder or held only in memory when there is none, and sets its cache model.
 */
#include "shell/web_data.hpp"

namespace veltrane::shell {

WebKitWebContext* make_web_context(const std::optional<std::filesystem::path>& app_data) {
    WebKitWebsiteDataManager* manager = nullptr;
    if (app_data) {
        auto base = *app_data / "webview";
        // With app_data "/home/u/app", data goes to "/home/u/app/webview/data" and cache to
        // "/home/u/app/webview/cache"; the trailing nullptr ends the property list.
        manager = webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(),
                                                  "base-cache-directory", (base / "cache").c_str(),
                                                  nullptr);
    } else {
        manager = webkit_website_data_manager_new_ephemeral();
    }
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    // Drops this function's reference from the _new call; the context keeps the manager alive on
    // its own reference.
    g_object_unref(manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return context;
}

} // namespace veltrane::shell

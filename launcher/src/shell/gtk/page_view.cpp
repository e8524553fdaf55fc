// The web view and the desktop as the core sees them: the page's address, scripts in the page and
// the system's handler for links.
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {

std::optional<std::string> GtkShell::page_address() const {
    if (!web_view)
        return std::nullopt;
    const char* uri = webkit_web_view_get_uri(web_view);
    if (!uri)
        return std::nullopt;
    return std::string(uri);
}

void GtkShell::run_script(const std::string& script) {
    if (!web_view)
        return;
    webkit_web_view_evaluate_javascript(web_view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

std::expected<void, std::string> GtkShell::open_external(const std::string& address) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error))
        return {};
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    return std::unexpected(message);
}

} // namespace veltrane::shell

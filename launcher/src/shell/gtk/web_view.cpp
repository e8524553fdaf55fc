// The web view of the main window: its settings and policies, the navigations it refuses, and the
// hand-over to WebKitWebDriver in automation mode.
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/web_data.hpp"
#include "shell/services.hpp"

namespace veltrane::shell {
namespace {

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED)
        forget_listeners(*static_cast<GtkShell*>(data));
}

// Only the launcher's own page is shown in the window: navigations elsewhere (about:blank too: it
// would leave a borderless window without its bridge and its close button) and new windows are
// refused (a "_blank" link goes to the system browser through the bridge script instead).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (is_page_address(webkit_uri_request_get_uri(request)))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The web view asks to be closed: an automation session closes its browsing context as it ends.
// Its driver ends the process right after that call returns, so the window closes and what the
// page stored is written before it returns.
void on_close(WebKitWebView*, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    close_main_window(shell);
    close_web_data(shell);
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<GtkShell*>(data)->web_view;
}

// WebKit lets go of the session when its driver goes, also when the driver ends without ending
// the session (killed, or its client gone): the launcher then ends too instead of staying open
// with nobody driving it.
void on_automation_ended(gpointer data, GObject*) {
    auto& shell = *static_cast<GtkShell*>(data);
    close_main_window(shell);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& shell = *static_cast<GtkShell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell.context.product_name.c_str());
    const auto& v = shell.context.package.version;
    webkit_application_info_set_version(info, v.major, v.minor, v.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), &shell);
    g_object_weak_ref(G_OBJECT(session), on_automation_ended, &shell);
}

} // namespace

WebKitWebView* create_main_web_view(GtkShell& shell) {
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-javascript", TRUE, "enable-developer-extras", FALSE,
        "enable-back-forward-navigation-gestures", FALSE,
        "javascript-can-open-windows-automatically", FALSE, nullptr);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context, "user-content-manager",
        shell.content_manager, "website-policies", policies, "settings", settings,
        "is-controlled-by-automation", shell.options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(policies);
    g_object_unref(settings);
    if (shell.main_window().transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &shell);
    g_signal_connect(view, "close", G_CALLBACK(on_close), &shell);
    // Files dropped on the window are the shell's; the page does not take them.
    if (shell.main_window().file_drop_handled)
        gtk_drag_dest_unset(GTK_WIDGET(view));
    return view;
}

void allow_automation(GtkShell& shell) {
    webkit_web_context_set_automation_allowed(shell.web_context, TRUE);
    g_signal_connect(shell.web_context, "automation-started", G_CALLBACK(on_automation_started),
                     &shell);
}

} // namespace veltrane::shell

/*
 * Sets up a shell with one GTK window and a WebKit view showing the launcher's page, and runs the
 * GLib loop until that window is destroyed or an exit is requested. build_shell validates the
 * context, initialises GTK, fills a shared Shell and queues on_ready, which creates the window and
 * view, loads the start page, shows the window and runs the setup hook. Window signals reach the
 * builder's window-event listeners through notify, and the view's policy handler keeps navigation
 * on the page origin. The app handle posts emit, restart and exit to the main thread through weak
 * pointers, so work queued after the shell is gone does nothing.
 */
#include "shell/shell_state.hpp"

#include "platform/files.hpp"
#include "platform/known_folders.hpp"
#include "shell/bridge.hpp"
#include "shell/main_thread.hpp"
#include "shell/page_scheme.hpp"
#include "shell/services.hpp"
#include "shell/web_data.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>

namespace veltrane::shell {
namespace {

// Each listener is called in registration order with the main window's label and the event kind
// alone.
void notify(Shell& shell, WindowEventKind kind) {
    const auto& label = shell.main_window().label;
    for (const auto& listener : shell.builder.window_event_listeners)
        listener(label, WindowEvent{kind});
}

// Listeners are told first; returning FALSE lets GTK go on to destroy the window.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    notify(*static_cast<Shell*>(data), WindowEventKind::close_requested);
    return FALSE; // the hooks never hold the close back
}

// The web view is a child of the window and goes with it, so both pointers are cleared;
// run_page_script and window actions then do nothing.
void on_destroy(GtkWidget*, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    notify(shell, WindowEventKind::destroyed);
    shell.window = nullptr;
    shell.web_view = nullptr;
    // The one window is gone: the launcher ends.
    shell.finished = true;
    if (shell.loop)
        g_main_loop_quit(shell.loop);
}

// The event's fields are not read: each configure event reports both a resize and a move.
gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    static_cast<void>(event);
    notify(shell, WindowEventKind::resized);
    notify(shell, WindowEventKind::moved);
    return FALSE;
}

// Connected to both focus-in and focus-out, so both give the same kind.
gboolean on_focus(GtkWidget*, GdkEvent*, gpointer data) {
    notify(*static_cast<Shell*>(data), WindowEventKind::focus_changed);
    return FALSE;
}

void on_scale(GObject*, GParamSpec*, gpointer data) {
    notify(*static_cast<Shell*>(data), WindowEventKind::scale_factor_changed);
}

// A committed load is a new document, so the page's listeners are dropped.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED)
        forget_listeners(*static_cast<Shell*>(data));
}

// Only the launcher's own page is shown in the window: navigations elsewhere and new windows are
// refused (a "_blank" link goes to the system browser through the bridge script instead).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Other decision types, such as responses, are left to WebKit's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::string_view uri = webkit_uri_request_get_uri(request);
    std::string_view origin(page_origin);
    // With origin O, "O" and "O/x.html" pass, while "Oother" fails because the character after the
    // origin must be '/'.
    bool own =
        uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
    // about:blank is also let through here.
    if (own || uri == "about:blank")
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The RGBA bytes are copied so the pixbuf owns its pixels, freed by the destroy callback. The rows
// are width*4 bytes at 8 bits per channel with alpha; a 32x32 icon is 128-byte rows and 4096
// bytes.
GdkPixbuf* icon_pixbuf(const WindowIcon& icon) {
    auto* pixels = static_cast<guchar*>(g_memdup2(icon.rgba.data(), icon.rgba.size()));
    return gdk_pixbuf_new_from_data(
        pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4,
        [](guchar* p, gpointer) { g_free(p); }, nullptr);
}

// The rules match only windows with the launcher-window class, which only transparent windows get;
// the solid-csd rules drop padding, borders and shadows around the page.
constexpr const char* window_css = R"CSS(
window.launcher-window, window.launcher-window.background { background-color: transparent; }
window.launcher-window decoration { border-radius: 0; }
window.launcher-window.solid-csd { padding: 0; box-shadow: none; }
window.launcher-window.solid-csd decoration { margin: 0; padding: 0; border: none; box-shadow: none; }
)CSS";

GtkWidget* create_window(Shell& shell) {
    const WindowDefinition& def = shell.main_window();
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, def.title.c_str());
    gtk_window_set_default_size(window, def.width, def.height);
    gtk_window_set_resizable(window, def.resizable);
    gtk_window_set_deletable(window, def.closable);
    gtk_window_set_keep_above(window, def.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, def.skip_taskbar);
    gtk_window_set_accept_focus(window, TRUE);
    // The window takes focus when mapped only if the definition asks for it.
    gtk_window_set_focus_on_map(window, def.focused);
    if (def.centered)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);

    // Three cases: decorations keep the system frame; no decorations with a shadow get an empty
    // client-side title bar; otherwise the window is undecorated.
    if (!def.decorations) {
        if (def.shadow) {
            // Client-side decoration with an empty title bar: no system frame, but the desktop's
            // shadow and resize edges around the page.
            GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
            // Keeps the empty box hidden when gtk_widget_show_all runs on the window.
            gtk_widget_set_no_show_all(titlebar, TRUE);
            gtk_window_set_titlebar(window, titlebar);
        } else {
            gtk_window_set_decorated(window, FALSE);
        }
    }
    if (def.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(widget);
        // The RGBA visual is set only when the screen offers one; app-paintable lets the
        // transparent background show through.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(widget, rgba);
        gtk_widget_set_app_paintable(widget, TRUE);
        GtkStyleContext* style = gtk_widget_get_style_context(widget);
        gtk_style_context_add_class(style, "launcher-window");
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, window_css, -1, nullptr);
        // The provider applies to the whole screen, limited by the class selector; the screen
        // keeps its own reference, so the local one is dropped.
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }
    // The window keeps its own reference to the icon, so the local one is released.
    GdkPixbuf* icon = icon_pixbuf(shell.context.window_icon);
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);

    // Every handler gets &shell as data, so the shell must outlive the window; the destructor
    // destroys the window first.
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete_event), &shell);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), &shell);
    g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), &shell);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus), &shell);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus), &shell);
    g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_scale), &shell);
    return widget;
}

WebKitWebView* create_web_view(Shell& shell) {
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-javascript", TRUE, "enable-developer-extras", FALSE,
        "enable-back-forward-navigation-gestures", FALSE,
        "javascript-can-open-windows-automatically", FALSE, nullptr);
    // Whether automation controls the view is fixed at construction from the launch options.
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
    // Files dropped on the window are the shell's; the page does not take them.
    if (shell.main_window().file_drop_handled)
        gtk_drag_dest_unset(GTK_WIDGET(view));
    return view;
}

// An automation session gets the existing view instead of a new one.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->web_view;
}

// The session reports the product name and package version, then is given the main view when it
// asks for one.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell.context.product_name.c_str());
    const auto& v = shell.context.package.version;
    webkit_application_info_set_version(info, v.major, v.minor, v.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), &shell);
}

// When the loop is ready: the window first, then the setup hook, once.
gboolean on_ready(gpointer data) {
    auto& shell = *static_cast<Shell*>(data);
    // Runs at most once.
    if (shell.ready)
        return G_SOURCE_REMOVE;
    shell.ready = true;
    shell.window = create_window(shell);
    // The view must exist before track_pointer and install_script_dialogs, which read
    // shell.web_view.
    shell.web_view = create_web_view(shell);
    track_pointer(shell);
    install_script_dialogs(shell);
    // The minimum belongs to the page area: the window's own decoration comes on top of it.
    gtk_widget_set_size_request(GTK_WIDGET(shell.web_view), shell.main_window().min_width,
                                shell.main_window().min_height);
    gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.web_view));
    // The start address is the origin plus "/" for index.html, else the page name after it; for
    // page "settings.html" it is origin + "/settings.html".
    std::string start = std::string(page_origin) + "/";
    if (shell.main_window().page != "index.html")
        start += shell.main_window().page;
    webkit_web_view_load_uri(shell.web_view, start.c_str());
    // A window that is not visible stays hidden; a visible one is presented only when it should
    // have focus.
    if (shell.main_window().visible) {
        gtk_widget_show_all(shell.window);
        if (shell.main_window().focused)
            gtk_window_present(GTK_WINDOW(shell.window));
    }
    // The setup hook runs after the load started and the window was shown; a failure is printed
    // and ends the launcher with code 101.
    if (auto setup = shell.builder.setup(shell.app); !setup) {
        std::fprintf(stderr, "[launcher] the setup hook failed: %s\n", setup.error().c_str());
        request_exit(shell, 101);
    }
    return G_SOURCE_REMOVE;
}

// Each action holds only a weak pointer and posts its work to the main thread, so it may be called
// from any thread and does nothing once the shell is gone.
std::shared_ptr<AppHandle> make_app_handle(const std::shared_ptr<Shell>& shell) {
    std::weak_ptr<Shell> weak = shell;
    auto app = std::make_shared<AppHandle>();
    app->emit = [weak](const std::string& event, const std::string& payload) {
        // Event and payload are copied into the posted closure, so the caller's strings need not
        // outlive the call.
        run_on_main([weak, event, payload] {
            if (auto s = weak.lock())
                deliver_event(*s, event, payload);
        });
    };
    app->restart = [weak] {
        run_on_main([weak] {
            if (auto s = weak.lock())
                restart_process(*s);
        });
    };
    app->exit = [weak](int code) {
        run_on_main([weak, code] {
            if (auto s = weak.lock())
                request_exit(*s, code);
        });
    };
    // Captures the identifier by value, not the shell, and works out the folder afresh on each
    // call.
    app->app_data_dir = [identifier = shell->context.identifier] {
        return app_data_folder(identifier);
    };
    return app;
}

} // namespace

// The window is destroyed while the context and content manager still exist; the manager's
// handlers with this shell as data are removed before it is released.
Shell::~Shell() {
    if (window)
        gtk_widget_destroy(window);
    if (content_manager)
        g_signal_handlers_disconnect_by_data(content_manager, this);
    g_clear_object(&content_manager);
    g_clear_object(&web_context);
    if (loop)
        g_main_loop_unref(loop);
}

// Linear search over the registered services; the order does not matter here.
bool Shell::has_service(Service s) const {
    return std::find(builder.services.begin(), builder.services.end(), s) != builder.services.end();
}

// None when the known folders cannot be found; otherwise the identifier under the roaming
// application data folder.
std::optional<std::filesystem::path> app_data_folder(std::string_view identifier) {
    auto folders = platform::known_folders();
    if (!folders)
        return std::nullopt;
    return folders->roaming_app_data / std::string(identifier);
}

// Without a view the script is dropped; with one, no result or error is collected.
void run_page_script(Shell& shell, const std::string& script) {
    if (!shell.web_view)
        return;
    webkit_web_view_evaluate_javascript(shell.web_view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// The code is stored first; finished is set so run_shell skips a loop not yet started, and the
// loop is quit even when no window exists.
void request_exit(Shell& shell, int code) {
    shell.exit_code = code;
    if (shell.window)
        gtk_widget_destroy(shell.window); // on_destroy ends the loop
    shell.finished = true;
    if (shell.loop)
        g_main_loop_quit(shell.loop);
}

void restart_process(Shell& shell) {
    // The new instance runs the same executable with the same arguments; it is not waited for.
    if (auto self = platform::own_executable_path()) {
        // argv[0] is the executable path, followed by the stored arguments.
        std::vector<std::string> args{self->string()};
        args.insert(args.end(), shell.options.args.begin(), shell.options.args.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // g_spawn_async needs a null-terminated argv.
        argv.push_back(nullptr);
        g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                      nullptr);
    }
    if (shell.window)
        gtk_widget_destroy(shell.window);
    // _Exit does not flush stdio or run static destructors or atexit handlers, so buffered output
    // is flushed here first.
    std::fflush(nullptr);
    std::_Exit(0);
}

// An "--automation" anywhere sets the flag; all arguments are kept, the flag included, so a
// restart passes it again.
LaunchOptions launch_options_from_args(std::vector<std::string> args) {
    LaunchOptions o;
    for (const auto& a : args)
        if (a == "--automation")
            o.automation = true;
    o.args = std::move(args);
    return o;
}

std::expected<std::shared_ptr<Shell>, std::string>
build_shell(ShellBuilder builder, AppContext context, LaunchOptions options) {
    if (context.windows.empty())
        return std::unexpected(std::string("the application context defines no window"));
    if (!context.page_files)
        return std::unexpected(std::string("the application context has no page files"));
    // A failure here means no display; its name is reported when one was given.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = gdk_get_display_arg_name();
        return std::unexpected(
            fmt::format("cannot open the display {}", display ? display : "(none given)"));
    }

    auto shell = std::make_shared<Shell>();
    shell->builder = std::move(builder);
    shell->context = std::move(context);
    shell->options = std::move(options);
    if (const char* probe = std::getenv("VELTRANE_STARTUP_PROBE"))
        shell->startup_probe = probe;

    shell->web_context = make_web_context(app_data_folder(shell->context.identifier));
    register_page_scheme(*shell);
    // Automation is turned on only with --automation; the handler gets the raw shell pointer.
    if (shell->options.automation) {
        webkit_web_context_set_automation_allowed(shell->web_context, TRUE);
        g_signal_connect(shell->web_context, "automation-started",
                         G_CALLBACK(on_automation_started), shell.get());
    }
    shell->content_manager = webkit_user_content_manager_new();
    install_bridge(*shell);
    shell->app = make_app_handle(shell);
    // on_ready gets the raw pointer; run_shell keeps the shared pointer alive while the loop runs.
    g_idle_add_full(G_PRIORITY_HIGH_IDLE, on_ready, shell.get(), nullptr);
    return shell;
}

std::expected<int, std::string> run_shell(ShellBuilder builder, AppContext context,
                                          LaunchOptions options) {
    auto shell = build_shell(std::move(builder), std::move(context), std::move(options));
    if (!shell)
        return std::unexpected(shell.error());
    (*shell)->loop = g_main_loop_new(nullptr, FALSE);
    // Skips the loop when an exit was already requested.
    if (!(*shell)->finished)
        g_main_loop_run((*shell)->loop);
    // The code request_exit stored, or the field's default when the window closed on its own.
    return (*shell)->exit_code;
}

} // namespace veltrane::shell

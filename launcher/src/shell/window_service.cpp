// plugin:window|*: the controls of the page-drawn title bar, and a few queries.
#include "shell/page_reply.hpp"
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
namespace {

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& pointer = *static_cast<PointerState*>(data);
    if (event->button == GDK_BUTTON_PRIMARY) {
        pointer = {true, event->button, static_cast<gint>(event->x_root),
                   static_cast<gint>(event->y_root), event->time};
    }
    return FALSE; // the page still gets the press
}

gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& pointer = *static_cast<PointerState*>(data);
    if (event->button == pointer.button)
        pointer.pressed = false;
    return FALSE;
}

void toggle_maximize(GtkWindow* window) {
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

json::Ordered size_value(int width, int height) {
    json::Ordered o = json::Ordered::object();
    o["width"] = width;
    o["height"] = height;
    return o;
}

} // namespace

void track_pointer(Shell& shell) {
    GtkWidget* view = GTK_WIDGET(shell.web_view);
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &shell.pointer);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), &shell.pointer);
}

void handle_window_call(Shell& shell, std::string_view command, const json::Ordered& args,
                        const ReplySink& reply) {
    const std::string key = "plugin:window|" + std::string(command);
    if (auto label = string_arg(args, "label"); label && *label != shell.main_window().label)
        return reply(std::unexpected(fmt::format("window {} not found", *label)));
    if (!shell.window)
        return reply(std::unexpected(std::string("the window is gone")));
    GtkWindow* window = GTK_WINDOW(shell.window);
    const auto& def = shell.main_window();
    const int scale = gtk_widget_get_scale_factor(shell.window);

    if (command == "minimize") {
        gtk_window_iconify(window);
        return reply(reply_none());
    }
    if (command == "toggle_maximize" || command == "internal_toggle_maximize") {
        if (def.resizable && def.maximizable)
            toggle_maximize(window);
        return reply(reply_none());
    }
    if (command == "close") {
        reply(reply_none());
        // Goes the way of a close request from the desktop: the close hook runs first.
        gtk_window_close(window);
        return;
    }
    if (command == "start_dragging") {
        // A drag started after the button went up would leave the window stuck to the pointer.
        if (!shell.pointer.pressed)
            return reply(std::unexpected(
                std::string("cannot start dragging: the primary button is not pressed")));
        shell.pointer.pressed = false;
        gtk_window_begin_move_drag(window, static_cast<gint>(shell.pointer.button),
                                   shell.pointer.x_root, shell.pointer.y_root, shell.pointer.time);
        return reply(reply_none());
    }
    if (command == "is_maximized")
        return reply(reply_value(static_cast<bool>(gtk_window_is_maximized(window))));
    if (command == "title")
        return reply(reply_value(std::string(gtk_window_get_title(window))));
    if (command == "scale_factor")
        return reply(reply_value(scale));
    if (command == "inner_size") {
        int w = 0, h = 0;
        gtk_window_get_size(window, &w, &h);
        return reply(reply_value(size_value(w * scale, h * scale)));
    }
    if (command == "outer_position") {
        int x = 0, y = 0;
        gtk_window_get_position(window, &x, &y);
        json::Ordered o = json::Ordered::object();
        o["x"] = x * scale;
        o["y"] = y * scale;
        return reply(reply_value(o));
    }
    reply(not_supported(key));
}

} // namespace veltrane::shell

// plugin:window|*: the controls of the page-drawn title bar, and a few queries.
#include "shell/bridge_reply.hpp"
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

// The window a call names (only `main`, the default); none, after answering, when it is not there.
GtkWindow* checked_window(Shell& shell, const json::Value& args, const ReplySink& reply) {
    if (auto label = string_arg(args, "label"); label && *label != shell.main_window().label) {
        reply(std::unexpected(fmt::format("window {} not found", *label)));
        return nullptr;
    }
    if (!shell.window) {
        reply(std::unexpected(std::string("the window is gone")));
        return nullptr;
    }
    return GTK_WINDOW(shell.window);
}

// A window command that answers at once from the window and its scale factor.
using WindowCommand = CommandResult (*)(Shell& shell, GtkWindow* window, int scale);

ServiceHandler on_window(WindowCommand command) {
    return [command](Shell& shell, const json::Value& args, const ReplySink& reply) {
        GtkWindow* window = checked_window(shell, args, reply);
        if (!window)
            return;
        reply(command(shell, window, gtk_widget_get_scale_factor(shell.window)));
    };
}

CommandResult maximize_toggle(Shell& shell, GtkWindow* window, int) {
    const auto& def = shell.main_window();
    if (def.resizable && def.maximizable)
        toggle_maximize(window);
    return reply_none();
}

CommandResult start_dragging(Shell& shell, GtkWindow* window, int) {
    // A drag started after the button went up would leave the window stuck to the pointer.
    if (!shell.pointer.pressed)
        return std::unexpected(
            std::string("cannot start dragging: the primary button is not pressed"));
    shell.pointer.pressed = false;
    gtk_window_begin_move_drag(window, static_cast<gint>(shell.pointer.button),
                               shell.pointer.x_root, shell.pointer.y_root, shell.pointer.time);
    return reply_none();
}

} // namespace

void track_pointer(Shell& shell) {
    GtkWidget* view = GTK_WIDGET(shell.web_view);
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &shell.pointer);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), &shell.pointer);
}

std::vector<ServiceEntry> window_service_entries() {
    return {
        {"window|minimize", std::nullopt, on_window([](Shell&, GtkWindow* window, int) {
             gtk_window_iconify(window);
             return reply_none();
         })},
        {"window|toggle_maximize", std::nullopt, on_window(maximize_toggle)},
        {"window|internal_toggle_maximize", std::nullopt, on_window(maximize_toggle)},
        {"window|close", std::nullopt,
         [](Shell& shell, const json::Value& args, const ReplySink& reply) {
             GtkWindow* window = checked_window(shell, args, reply);
             if (!window)
                 return;
             reply(reply_none());
             // Goes the way of a close request from the desktop: the close hook runs first.
             gtk_window_close(window);
         }},
        {"window|start_dragging", std::nullopt, on_window(start_dragging)},
        {"window|is_maximized", std::nullopt, on_window([](Shell&, GtkWindow* window, int) {
             return reply_value(static_cast<bool>(gtk_window_is_maximized(window)));
         })},
        {"window|title", std::nullopt, on_window([](Shell&, GtkWindow* window, int) {
             return reply_value(std::string(gtk_window_get_title(window)));
         })},
        {"window|scale_factor", std::nullopt,
         on_window([](Shell&, GtkWindow*, int scale) { return reply_value(scale); })},
        {"window|inner_size", std::nullopt, on_window([](Shell&, GtkWindow* window, int scale) {
             int w = 0, h = 0;
             gtk_window_get_size(window, &w, &h);
             return reply_value(size_value(w * scale, h * scale));
         })},
        {"window|outer_position", std::nullopt, on_window([](Shell&, GtkWindow* window, int scale) {
             int x = 0, y = 0;
             gtk_window_get_position(window, &x, &y);
             json::Ordered o = json::Ordered::object();
             o["x"] = x * scale;
             o["y"] = y * scale;
             return reply_value(o);
         })},
    };
}

} // namespace veltrane::shell

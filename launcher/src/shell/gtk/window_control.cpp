// The window as the core's window service drives it: its state, the title-bar actions and the
// move drag from the last primary press on the web view.
#include "shell/gtk/gtk_shell.hpp"

namespace veltrane::shell {
namespace {

// Stores the press's button, root position and time, which gtk_window_begin_move_drag later needs;
// other buttons leave the record unchanged.
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& pointer = *static_cast<PointerState*>(data);
    if (event->button == GDK_BUTTON_PRIMARY) {
        pointer = {true, event->button, static_cast<gint>(event->x_root),
                   static_cast<gint>(event->y_root), event->time};
    }
    return FALSE; // the page still gets the press
}

// Only a release of the recorded button clears `pressed`, so releasing another button during a
// primary press keeps the drag possible.
gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto& pointer = *static_cast<PointerState*>(data);
    if (event->button == pointer.button)
        pointer.pressed = false;
    return FALSE;
}

} // namespace

// The handlers get &shell.pointer as data and touch only that state.
void track_pointer(GtkShell& shell) {
    GtkWidget* view = GTK_WIDGET(shell.web_view);
    // Without these masks the view would not deliver the press and release events to these
    // handlers.
    gtk_widget_add_events(view, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &shell.pointer);
    g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), &shell.pointer);
}

// None once the window is gone; sizes and position come straight from GTK, and the scale is GTK's
// integer factor.
std::optional<WindowState> GtkShell::window_state() const {
    if (!window)
        return std::nullopt;
    GtkWindow* w = GTK_WINDOW(window);
    WindowState state;
    state.maximized = gtk_window_is_maximized(w);
    const char* title = gtk_window_get_title(w);
    state.title = title ? title : "";
    state.scale = gtk_widget_get_scale_factor(window);
    gtk_window_get_size(w, &state.width, &state.height);
    gtk_window_get_position(w, &state.x, &state.y);
    return state;
}

// Does nothing without a window.
void GtkShell::window_action(WindowAction action) {
    if (!window)
        return;
    GtkWindow* w = GTK_WINDOW(window);
    switch (action) {
    case WindowAction::minimize:
        gtk_window_iconify(w);
        break;
    case WindowAction::toggle_maximize:
        if (gtk_window_is_maximized(w))
            gtk_window_unmaximize(w);
        else
            gtk_window_maximize(w);
        break;
    case WindowAction::close:
        // gtk_window_close emits delete-event like a desktop close, so the close hook runs before
        // the window goes.
        gtk_window_close(w);
        break;
    }
}

// False when there is no window or no primary press is held.
bool GtkShell::begin_move_drag() {
    if (!window || !pointer.pressed)
        return false;
    // Clearing `pressed` means a second call for the same press returns false.
    pointer.pressed = false;
    gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(pointer.button),
                               pointer.x_root, pointer.y_root, pointer.time);
    return true;
}

} // namespace veltrane::shell

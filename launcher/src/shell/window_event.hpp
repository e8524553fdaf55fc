#pragma once
// Window events as the shell reports them to its window-event listeners (no GTK types).

namespace veltrane::shell {

enum class WindowEventKind {
    close_requested,
    destroyed,
    resized,
    moved,
    focus_changed,
    scale_factor_changed,
};

struct WindowEvent {
    WindowEventKind kind;
};

} // namespace veltrane::shell

// plugin:window|*: the controls of the page-drawn title bar, and a few queries.
#include "shell/services.hpp"

#include <fmt/format.h>

namespace veltrane::shell {
namespace {

// The object inner_size answers with, holding the width and the height under those keys.
json::Ordered size_value(int width, int height) {
    json::Ordered o = json::Ordered::object();
    o["width"] = width;
    o["height"] = height;
    return o;
}

// The window a call names (only `main`, the default); none, after answering, when it is not there.
std::optional<WindowState> checked_window(Shell& shell, const json::Value& args,
                                          const ReplySink& reply) {
    // A label is optional; when one is given it must equal the main window's label, or the call is
    // answered with an error here and the caller gets no state.
    if (auto label = string_arg(args, "label"); label && *label != shell.main_window().label) {
        reply(std::unexpected(fmt::format("window {} not found", *label)));
        return std::nullopt;
    }
    // Even for the right label the view may report no state; the error reply is sent here too, so
    // an empty result always means the call has already been answered.
    auto state = shell.view->window_state();
    if (!state)
        reply(std::unexpected(std::string("the window is gone")));
    return state;
}

// A window command that answers at once from the window's state.
using WindowCommand = CommandResult (*)(Shell& shell, const WindowState& window);

// Wraps a plain command into a service handler: the window check runs first, and the command runs
// and its result is sent only when the check passed, so each call gets exactly one reply.
ServiceHandler on_window(WindowCommand command) {
    return [command](Shell& shell, const json::Value& args, const ReplySink& reply) {
        auto window = checked_window(shell, args, reply);
        if (!window)
            return;
        reply(command(shell, *window));
    };
}

// Unless the main window's definition is both resizable and maximizable the toggle is skipped, yet
// the call still succeeds with null.
CommandResult maximize_toggle(Shell& shell, const WindowState&) {
    const auto& def = shell.main_window();
    if (def.resizable && def.maximizable)
        shell.view->window_action(WindowAction::toggle_maximize);
    return reply_null();
}

// The drag can only begin while the primary button is held; otherwise the call fails with a
// message instead of doing nothing.
CommandResult start_dragging(Shell& shell, const WindowState&) {
    if (!shell.view->begin_move_drag())
        return std::unexpected(
            std::string("cannot start dragging: the primary button is not pressed"));
    return reply_null();
}

} // namespace

std::vector<ServiceEntry> window_service_entries() {
    return {
        {"window|minimize", std::nullopt, on_window([](Shell& shell, const WindowState&) {
             shell.view->window_action(WindowAction::minimize);
             return reply_null();
         })},
        {"window|toggle_maximize", std::nullopt, on_window(maximize_toggle)},
        {"window|internal_toggle_maximize", std::nullopt, on_window(maximize_toggle)},
        {"window|close", std::nullopt,
         [](Shell& shell, const json::Value& args, const ReplySink& reply) {
             // Checked like the others but written out by hand, so the reply can be sent before
             // the close action is requested rather than after a command returns.
             if (!checked_window(shell, args, reply))
                 return;
             reply(reply_null());
             shell.view->window_action(WindowAction::close);
         }},
        {"window|start_dragging", std::nullopt, on_window(start_dragging)},
        {"window|is_maximized", std::nullopt,
         on_window([](Shell&, const WindowState& w) { return reply_json(w.maximized); })},
        {"window|title", std::nullopt,
         on_window([](Shell&, const WindowState& w) { return reply_json(w.title); })},
        {"window|scale_factor", std::nullopt,
         on_window([](Shell&, const WindowState& w) { return reply_json(w.scale); })},
        {"window|inner_size", std::nullopt, on_window([](Shell&, const WindowState& w) {
             // Width and height are multiplied by the scale factor: a state of 800 by 600 at scale
             // 2 answers 1600 by 1200.
             return reply_json(size_value(w.width * w.scale, w.height * w.scale));
         })},
        {"window|outer_position", std::nullopt, on_window([](Shell&, const WindowState& w) {
             // The position is scaled the same way as the size, so x 100 at scale 2 answers 200.
             json::Ordered o = json::Ordered::object();
             o["x"] = w.x * w.scale;
             o["y"] = w.y * w.scale;
             return reply_json(o);
         })},
    };
}

} // namespace veltrane::shell

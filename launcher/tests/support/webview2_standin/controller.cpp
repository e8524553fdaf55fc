#include "web_view.hpp"

namespace veltrane::webview_standin {
namespace {

// The window class name, shared by RegisterClassW and CreateWindowExW below.
constexpr const wchar_t* view_class = L"VeltraneWebViewStandInView";

// Paints nothing; a child window answers every hit test as client area, as the runtime's does.
LRESULT CALLBACK view_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // A nonzero result tells Windows the background is already erased, so no fill happens; the
    // class sets no background brush either.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, w, l);
}

// Gives a four-element array in left, top, right, bottom order, so {10, 20, 810, 620} becomes
// [10,20,810,620].
nlohmann::json rect_json(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

// The WebView is made in the initializer list with the same session, environment and parent, so it
// exists before the child window does.
Controller::Controller(std::shared_ptr<Session> session, ComPtr<Environment> environment,
                       HWND parent)
    : ComObject(session), environment_(environment),
      web_view_(make<WebView>(session, environment, parent)), parent_(parent) {
    HINSTANCE module = nullptr;
    // Finds the module that contains view_procedure, so the class is registered against this
    // module and not the host executable; UNCHANGED_REFCOUNT leaves no module reference to
    // release.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&view_procedure), &module);
    WNDCLASSW window{};
    window.lpfnWndProc = view_procedure;
    window.hInstance = module;
    window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window.lpszClassName = view_class;
    // Runs for every controller, and the result is ignored; a second registration of the same name
    // fails and the class from the first call stays in use.
    RegisterClassW(&window);
    // Starts at zero size but visible; it gets a real size only from put_Bounds or
    // SetBoundsAndZoomFactor.
    view_ = CreateWindowExW(0, view_class, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                            parent, nullptr, module, nullptr);
    // Paired with the decrement in Environment::controller_closed, which only Close reaches; a
    // controller released without Close leaves the count raised.
    ++environment_->open_controllers_;
}

// Destroys the child window only if Close has not already done so and cleared view_.
Controller::~Controller() {
    if (view_ && IsWindow(view_))
        DestroyWindow(view_);
}

// Returns S_OK while the controller is open. After Close it logs a second note marked "after
// Close" and returns the invalid-state error, which the caller passes straight back.
HRESULT Controller::refuse_when_closed(const char* method) {
    if (!closed_)
        return S_OK;
    note(method, {{"result", "after Close"}});
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

// Getters still answer after Close, with the last stored value.
HRESULT Controller::get_IsVisible(BOOL* visible) {
    note("ICoreWebView2Controller::get_IsVisible");
    if (!visible)
        return E_POINTER;
    *visible = visible_;
    return S_OK;
}

HRESULT Controller::put_IsVisible(BOOL visible) {
    note("ICoreWebView2Controller::put_IsVisible", {{"visible", visible != FALSE}});
    if (HRESULT closed = refuse_when_closed("ICoreWebView2Controller::put_IsVisible");
        FAILED(closed))
        return closed;
    visible_ = visible;
    // SW_SHOWNA shows the view without activating it, so focus stays where the host put it.
    ShowWindow(view_, visible ? SW_SHOWNA : SW_HIDE);
    return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
    note("ICoreWebView2Controller::get_Bounds");
    if (!bounds)
        return E_POINTER;
    *bounds = bounds_;
    return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
    note("ICoreWebView2Controller::put_Bounds", {{"bounds", rect_json(bounds)}});
    if (HRESULT closed = refuse_when_closed("ICoreWebView2Controller::put_Bounds"); FAILED(closed))
        return closed;
    bounds_ = bounds;
    // MoveWindow takes a width and a height, so the bounds {10, 20, 810, 620} place the view at
    // (10, 20) with size 800 by 600; TRUE asks for a repaint.
    MoveWindow(view_, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, TRUE);
    return S_OK;
}

HRESULT Controller::get_ZoomFactor(double* factor) {
    note("ICoreWebView2Controller::get_ZoomFactor");
    if (!factor)
        return E_POINTER;
    *factor = zoom_;
    return S_OK;
}

HRESULT Controller::put_ZoomFactor(double factor) {
    note("ICoreWebView2Controller::put_ZoomFactor", {{"factor", factor}});
    // Only stored; this does not fire the ZoomFactorChanged handlers registered below.
    zoom_ = factor;
    return S_OK;
}

HRESULT Controller::SetBoundsAndZoomFactor(RECT bounds, double factor) {
    note("ICoreWebView2Controller::SetBoundsAndZoomFactor",
         {{"bounds", rect_json(bounds)}, {"factor", factor}});
    bounds_ = bounds;
    zoom_ = factor;
    MoveWindow(view_, bounds.left, bounds.top, bounds.right - bounds.left,
               bounds.bottom - bounds.top, TRUE);
    return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    note("ICoreWebView2Controller::MoveFocus", {{"reason", static_cast<int>(reason)}});
    if (HRESULT closed = refuse_when_closed("ICoreWebView2Controller::MoveFocus"); FAILED(closed))
        return closed;
    // The closed check comes first, so SetFocus never runs on a destroyed view.
    SetFocus(view_);
    return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
    note("ICoreWebView2Controller::get_ParentWindow");
    if (!parent)
        return E_POINTER;
    *parent = parent_;
    return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
    note("ICoreWebView2Controller::put_ParentWindow",
         {{"window", reinterpret_cast<std::uintptr_t>(parent)}});
    parent_ = parent;
    SetParent(view_, parent);
    return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() {
    note("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
    // Does nothing but report the closed state: S_OK while open, the invalid-state error after
    // Close.
    return refuse_when_closed("ICoreWebView2Controller::NotifyParentWindowPositionChanged");
}

HRESULT Controller::Close() {
    note("ICoreWebView2Controller::Close");
    // A repeated Close returns S_OK without doing anything, so controller_closed runs at most once
    // per controller and the open count cannot drop twice.
    if (closed_)
        return S_OK;
    closed_ = true;
    // The web view is closed before the window is destroyed, and the environment is told last,
    // because controller_closed may schedule the browser-exit event.
    web_view_->close();
    if (view_ && IsWindow(view_))
        DestroyWindow(view_);
    // Cleared so that the destructor and later window calls skip the destroyed handle.
    view_ = nullptr;
    environment_->controller_closed();
    return S_OK;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** web_view) {
    note("ICoreWebView2Controller::get_CoreWebView2");
    if (!web_view)
        return E_POINTER;
    // After Close the out pointer is cleared as well as the error being returned.
    if (closed_) {
        *web_view = nullptr;
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    // Every caller gets the same WebView that was made in the constructor.
    return web_view_.copy_to(web_view);
}

HRESULT Controller::get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* color) {
    note("ICoreWebView2Controller2::get_DefaultBackgroundColor");
    if (!color)
        return E_POINTER;
    *color = background_;
    return S_OK;
}

HRESULT Controller::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR color) {
    note("ICoreWebView2Controller2::put_DefaultBackgroundColor",
         {{"color", {color.A, color.R, color.G, color.B}}});
    // The runtime takes only an opaque or a fully transparent colour.
    if (color.A != 0 && color.A != 255)
        return E_INVALIDARG;
    // Reached only for alpha 0 or 255; alpha 128, for example, returns E_INVALIDARG and keeps the
    // previous colour.
    background_ = color;
    return S_OK;
}

HRESULT Controller::get_AllowExternalDrop(BOOL* allow) {
    note("ICoreWebView2Controller4::get_AllowExternalDrop");
    if (!allow)
        return E_POINTER;
    *allow = external_drop_;
    return S_OK;
}

HRESULT Controller::put_AllowExternalDrop(BOOL allow) {
    note("ICoreWebView2Controller4::put_AllowExternalDrop", {{"allow", allow != FALSE}});
    // Only stored and reported back; nothing else reads it here.
    external_drop_ = allow;
    return S_OK;
}

// Expands to an add_/remove_ pair. add_ registers the handler in the named list with the session
// and fills in the token, and remove_ removes by that token.
#define STANDIN_EVENT(Name, Handler, list)                                                         \
    HRESULT Controller::add_##Name(Handler* handler, EventRegistrationToken* token) {              \
        note("ICoreWebView2Controller::add_" #Name);                                               \
        return list.add(*session_, handler, token);                                                \
    }                                                                                              \
    HRESULT Controller::remove_##Name(EventRegistrationToken token) {                              \
        note("ICoreWebView2Controller::remove_" #Name);                                            \
        return list.remove(token);                                                                 \
    }
// Five events and ten methods. GotFocus and LostFocus share a handler type but keep separate
// lists.
STANDIN_EVENT(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler, zoom_factor_changed_)
STANDIN_EVENT(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler,
              move_focus_requested_)
STANDIN_EVENT(GotFocus, ICoreWebView2FocusChangedEventHandler, got_focus_)
STANDIN_EVENT(LostFocus, ICoreWebView2FocusChangedEventHandler, lost_focus_)
STANDIN_EVENT(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler,
              accelerator_key_pressed_)
#undef STANDIN_EVENT

} // namespace veltrane::webview_standin

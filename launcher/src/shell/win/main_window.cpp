// The main window as the context describes it: the Part's size and minimum in logical pixels at
// the window's DPI, centred, no system frame but the system's shadow and resize edges, the page's
// background until the page paints, focus to the web view on activation, and the window events
// for the launcher's listeners. The message-only window runs work posted from other threads.
#include "shell/win/win_shell.hpp"

#include <dwmapi.h>

#include <algorithm>
#include <vector>

namespace veltrane::shell {
namespace {

constexpr const wchar_t* main_class = L"VeltraneLauncherWindow";
constexpr const wchar_t* message_class = L"VeltraneLauncherMessages";
constexpr int resize_border = 6; // logical pixels of edge around the page that resize the window
constexpr LONG max_window_size = 32767; // the largest window coordinate

UINT window_dpi(HWND window) {
    UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int scaled(int logical, UINT dpi) {
    return MulDiv(logical, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

int border_of(HWND window) {
    return IsZoomed(window) ? 0 : scaled(resize_border, window_dpi(window));
}

LRESULT hit_test(HWND window, LPARAM lparam) {
    POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    ScreenToClient(window, &p);
    RECT client;
    GetClientRect(window, &client);
    const int border = border_of(window);
    if (border == 0)
        return HTCLIENT;
    const bool left = p.x < border, right = p.x >= client.right - border;
    const bool top = p.y < border, bottom = p.y >= client.bottom - border;
    if (top && left)
        return HTTOPLEFT;
    if (top && right)
        return HTTOPRIGHT;
    if (bottom && left)
        return HTBOTTOMLEFT;
    if (bottom && right)
        return HTBOTTOMRIGHT;
    if (top)
        return HTTOP;
    if (bottom)
        return HTBOTTOM;
    if (left)
        return HTLEFT;
    if (right)
        return HTRIGHT;
    return HTCLIENT;
}

void place_web_view(WinShell& shell) {
    if (shell.controller)
        shell.controller->put_Bounds(web_view_bounds(shell));
}

// Win32 hands pointers over in integers (message parameters, window data): the one cast back.
template <typename T> T* pointer_from(LONG_PTR value) {
    return reinterpret_cast<T*>(value); // NOLINT(performance-no-int-to-ptr)
}

LRESULT CALLBACK main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = pointer_from<CREATESTRUCTW>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* shell = pointer_from<WinShell>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!shell)
        return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
    case WM_NCCALCSIZE:
        if (wparam) {
            // No frame: the client area is the whole window. Maximized, the window reaches past
            // the monitor by its frame, which is cut off again.
            if (IsZoomed(window)) {
                auto* params = pointer_from<NCCALCSIZE_PARAMS>(lparam);
                const UINT dpi = window_dpi(window);
                const int frame = GetSystemMetricsForDpi(SM_CXFRAME, dpi) +
                                  GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
                InflateRect(&params->rgrc[0], -frame, -frame);
            }
            return 0;
        }
        break;
    case WM_NCHITTEST:
        return hit_test(window, lparam);
    case WM_GETMINMAXINFO: {
        auto* info = pointer_from<MINMAXINFO>(lparam);
        const UINT dpi = window_dpi(window);
        const int border = 2 * scaled(resize_border, dpi);
        info->ptMinTrackSize.x = scaled(shell->main_window().min_width, dpi) + border;
        info->ptMinTrackSize.y = scaled(shell->main_window().min_height, dpi) + border;
        // No upper limit: the window may be larger than a small screen, as its size asks.
        info->ptMaxTrackSize.x = std::max<LONG>(info->ptMaxTrackSize.x, max_window_size);
        info->ptMaxTrackSize.y = std::max<LONG>(info->ptMaxTrackSize.y, max_window_size);
        return 0;
    }
    case WM_SIZE:
        place_web_view(*shell);
        notify_window_event(*shell, WindowEventKind::resized);
        return 0;
    case WM_MOVE:
        if (shell->controller)
            shell->controller->NotifyParentWindowPositionChanged();
        notify_window_event(*shell, WindowEventKind::moved);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wparam) != WA_INACTIVE && shell->controller)
            shell->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        notify_window_event(*shell, WindowEventKind::focus_changed);
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = pointer_from<const RECT>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        place_web_view(*shell);
        notify_window_event(*shell, WindowEventKind::scale_factor_changed);
        return 0;
    }
    case WM_CLOSE:
        // The close hook runs, then the launcher ends.
        notify_window_event(*shell, WindowEventKind::close_requested);
        shell->exit(0);
        return 0;
    case WM_DESTROY:
        notify_window_event(*shell, WindowEventKind::destroyed);
        shell->window = nullptr;
        shell->finished = true;
        PostQuitMessage(shell->exit_code);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK message_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_APP) {
        std::unique_ptr<std::function<void()>> job(pointer_from<std::function<void()>>(lparam));
        (*job)();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// The context's window icon (RGBA rows, top first) as a Windows icon.
HICON make_icon(const WindowIcon& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() < static_cast<std::size_t>(icon.width) * icon.height * 4)
        return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = icon.width;
    header.bV5Height = -icon.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    auto* out = static_cast<unsigned char*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(icon.width) * icon.height; ++i) {
        out[4 * i + 0] = icon.rgba[4 * i + 2];
        out[4 * i + 1] = icon.rgba[4 * i + 1];
        out[4 * i + 2] = icon.rgba[4 * i + 0];
        out[4 * i + 3] = icon.rgba[4 * i + 3];
    }
    HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON result = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return result;
}

} // namespace

void notify_window_event(WinShell& shell, WindowEventKind kind) {
    const auto& label = shell.main_window().label;
    for (const auto& listener : shell.builder.window_event_listeners)
        listener(label, WindowEvent{kind});
}

HWND create_message_window(WinShell& shell) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = message_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = message_class;
    RegisterClassExW(&wc);
    return CreateWindowExW(0, message_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           wc.hInstance, &shell);
}

HWND create_main_window(WinShell& shell) {
    const WindowDefinition& def = shell.main_window();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = main_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The page's colour until the web view paints: no white flash.
    wc.hbrBackground = CreateSolidBrush(page_background);
    wc.lpszClassName = main_class;
    RegisterClassExW(&wc);

    DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    if (!def.resizable)
        style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    if (!def.minimizable)
        style &= ~WS_MINIMIZEBOX;
    DWORD ex_style = 0;
    if (def.always_on_top)
        ex_style |= WS_EX_TOPMOST;
    if (def.skip_taskbar)
        ex_style |= WS_EX_TOOLWINDOW;
    HWND window =
        CreateWindowExW(ex_style, main_class, widen(def.title).c_str(), style, CW_USEDEFAULT,
                        CW_USEDEFAULT, 0, 0, nullptr, nullptr, wc.hInstance, &shell);
    if (!window)
        return nullptr;

    // A one-pixel frame margin keeps the system's shadow around the frameless window.
    if (def.shadow) {
        MARGINS margins{0, 0, 1, 0};
        DwmExtendFrameIntoClientArea(window, &margins);
    }
    if (HICON icon = make_icon(shell.context.window_icon)) {
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }

    // The size at the DPI of the monitor the window opened on, centred on its work area.
    const UINT dpi = window_dpi(window);
    const int border = 2 * scaled(resize_border, dpi);
    const int width = scaled(def.width, dpi) + border, height = scaled(def.height, dpi) + border;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    int x = work.left + ((work.right - work.left) - width) / 2;
    int y = work.top + ((work.bottom - work.top) - height) / 2;
    if (!def.centered) {
        RECT now;
        GetWindowRect(window, &now);
        x = now.left;
        y = now.top;
    }
    SetWindowPos(window, nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return window;
}

void show_main_window(WinShell& shell) {
    if (!shell.window)
        return;
    const WindowDefinition& def = shell.main_window();
    ShowWindow(shell.window, def.maximized ? SW_SHOWMAXIMIZED
                             : def.focused ? SW_SHOWNORMAL
                                           : SW_SHOWNOACTIVATE);
    if (def.focused)
        SetForegroundWindow(shell.window);
    UpdateWindow(shell.window);
}

RECT web_view_bounds(const WinShell& shell) {
    RECT r{};
    if (!shell.window)
        return r;
    GetClientRect(shell.window, &r);
    const int border = border_of(shell.window);
    InflateRect(&r, -border, -border);
    return r;
}

std::optional<WindowState> WinShell::window_state() const {
    if (!window)
        return std::nullopt;
    WindowState s;
    s.maximized = IsZoomed(window) != FALSE;
    int length = GetWindowTextLengthW(window);
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), length + 1)));
    s.title = narrow(title);
    // The core's scale is a whole factor and its sizes are logical pixels of that factor, so
    // that they multiply back to the window's physical pixels at any DPI.
    const UINT dpi = window_dpi(window);
    s.scale = std::max(
        1, static_cast<int>((dpi + USER_DEFAULT_SCREEN_DPI / 2) / USER_DEFAULT_SCREEN_DPI));
    RECT r;
    GetWindowRect(window, &r);
    s.x = r.left / s.scale;
    s.y = r.top / s.scale;
    s.width = (r.right - r.left) / s.scale;
    s.height = (r.bottom - r.top) / s.scale;
    return s;
}

void WinShell::window_action(WindowAction action) {
    if (!window)
        return;
    switch (action) {
    case WindowAction::minimize:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case WindowAction::toggle_maximize:
        ShowWindow(window, IsZoomed(window) ? SW_RESTORE : SW_MAXIMIZE);
        break;
    case WindowAction::close:
        // Posted: the call comes from inside a web view event, which must return first.
        PostMessageW(window, WM_CLOSE, 0, 0);
        break;
    }
}

bool WinShell::begin_move_drag() {
    const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (!window || !(GetAsyncKeyState(primary) & 0x8000))
        return false;
    POINT p;
    GetCursorPos(&p);
    // The system's move loop, as from a title bar: the web view lets go of the pointer first.
    // Posted, so that the loop does not run inside the web view's message event.
    ReleaseCapture();
    PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
    return true;
}

} // namespace veltrane::shell

#pragma once
// The page's part, read from the script file: once the first load has ended, its steps run one
// after the other through the message loop. A step is a JSON object whose "do" names it:
//   fetch        {"path": "/x" or "uri": "...", "headers": {...}, "context": <kind number>}
//   post         {"message": <JSON value>, "source": "<address>" (default: the page's)}
//   wait         {"call" or "event": name, "contains": "text", "count": n, "timeout_ms": t}
//   sleep        {"ms": t}
//   navigate     {"uri": "..."}                 the page goes to another address
//   new_window   {"uri": "..."}                 the page opens a window
//   permission   {"kind": <permission kind number>, "uri": "..." (default: the page's)}
//   crash        {"kind": <process failed kind number>}
//   answer_dialog {"button": "<label>", "timeout_ms": t}  presses a button of this thread's dialog
//   window_check {"points": [[x, y], ...]}     the host window's sizes and hit tests (negative x
//                                              or y count from the right or bottom edge)
//   dpi_changed  {"dpi": n}                    WM_DPICHANGED with the rectangle scaled to it
//   window_message {"message": n, "wparam": n, "lparam": n}
//   close        {}                            the desktop asks the host window to close
// Each step is recorded when it starts ("Step") and what it saw when it ends.

#include "session.hpp"

#include "com_object.hpp"

namespace veltrane::webview_standin {

class Controller;

void start_page_script(const std::shared_ptr<Session>& session, ComPtr<Controller> controller);

} // namespace veltrane::webview_standin

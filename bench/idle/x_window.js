// Minimising and restoring a window of a test desktop that has no window manager: an unmap of a
// top-level window by another client is what GDK takes as "iconified" there (it has no window
// manager's hidden state to go by), and a map as restored; the web view's page then turns hidden
// and visible as it does when a player minimises the launcher. xwininfo finds the window by its
// title; the map and unmap go through Xlib from python3's ctypes.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

const XLIB = `
import ctypes, sys
x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XMapWindow.argtypes = x.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(sys.argv[1].encode())
if not d:
    sys.exit('cannot open display ' + sys.argv[1])
(x.XMapWindow if sys.argv[3] == 'map' else x.XUnmapWindow)(d, int(sys.argv[2], 16))
x.XFlush(d)
x.XCloseDisplay(d)
`;

export async function windowId(display, title) {
  const { stdout } = await run('xwininfo', ['-display', display, '-root', '-children']);
  const line = stdout.split('\n').find((l) => l.includes(`"${title}"`));
  const id = line?.trim().split(/\s+/)[0];
  if (!id) throw new Error(`no top-level window "${title}" on ${display}`);
  return id;
}

export async function setWindowShown(display, title, shown) {
  await run('python3', ['-c', XLIB, display, await windowId(display, title), shown ? 'map' : 'unmap']);
}

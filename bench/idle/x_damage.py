# The window's updates as the X server sees them: every rectangle drawn into the launcher's window
# over a sample, through the DAMAGE extension (raw rectangles), summed by size. Each update of the
# page reaches the window as the rectangles WebKit repainted, so this shows how often each part of
# the page is repainted and how large the repainted area is.
#   python3 x_damage.py DISPLAY WINDOW_ID SECONDS
import collections
import ctypes
import sys
import time

display_name, window, seconds = sys.argv[1], int(sys.argv[2], 16), float(sys.argv[3])
x = ctypes.CDLL('libX11.so.6')
xd = ctypes.CDLL('libXdamage.so.1')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
xd.XDamageCreate.restype = ctypes.c_ulong


class Rect(ctypes.Structure):
    _fields_ = [('x', ctypes.c_short), ('y', ctypes.c_short), ('width', ctypes.c_ushort), ('height', ctypes.c_ushort)]


class DamageNotify(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('drawable', ctypes.c_ulong), ('damage', ctypes.c_ulong),
                ('level', ctypes.c_int), ('more', ctypes.c_int), ('timestamp', ctypes.c_ulong),
                ('area', Rect), ('geometry', Rect)]


d = x.XOpenDisplay(display_name.encode())
if not d:
    sys.exit('cannot open display ' + display_name)
event_base, error_base = ctypes.c_int(), ctypes.c_int()
if not xd.XDamageQueryExtension(d, ctypes.byref(event_base), ctypes.byref(error_base)):
    sys.exit('no DAMAGE extension')
xd.XDamageCreate(d, window, 0)  # XDamageReportRawRectangles
x.XFlush(d)
event = (ctypes.c_long * 24)()
sizes = collections.Counter()
area = 0
count = 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    while x.XPending(d):
        x.XNextEvent(d, ctypes.byref(event))
        notify = ctypes.cast(ctypes.byref(event), ctypes.POINTER(DamageNotify)).contents
        if notify.type != event_base.value:
            continue
        r = notify.area
        sizes[(r.x, r.y, r.width, r.height)] += 1
        area += r.width * r.height
        count += 1
    time.sleep(0.005)
print(f'{count / seconds:.1f} rectangles/s, {area / seconds / 1000:.0f} kpx/s')
for (rx, ry, w, h), n in sizes.most_common(12):
    print(f'  {n / seconds:5.2f}/s  {w}x{h} at {rx},{ry}')
x.XCloseDisplay(d)

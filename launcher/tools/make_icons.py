#!/usr/bin/env python3
"""Draws the launcher's icons (the arrowhead mark in brass on a dark plate) into launcher/icons:
32x32.png, 128x128.png, 128x128@2x.png, icon.icns and icon.ico. Standard library only.

Usage: make_icons.py [output-folder]
"""
import os
import struct
import sys
import zlib

BRASS = (0xC9, 0xA4, 0x5C)
PLATE = (0x14, 0x17, 0x1F)
# The mark "M7 1 L13 12 L7 9.4 L1 12 Z" on a 14-unit grid.
TIP, RIGHT, NOTCH, LEFT = (7, 1), (13, 12), (7, 9.4), (1, 12)


def side(a, b, p):
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])


def in_triangle(a, b, c, p):
    d = (side(a, b, p), side(b, c, p), side(c, a, p))
    return not (any(v < 0 for v in d) and any(v > 0 for v in d))


def in_mark(x, y):
    return in_triangle(TIP, RIGHT, NOTCH, (x, y)) or in_triangle(TIP, NOTCH, LEFT, (x, y))


def pixels(size):
    """RGBA rows: a rounded plate with the mark inset by a sixth of the size."""
    samples = 4
    inset = size / 6
    scale = (size - 2 * inset) / 14
    radius = size * 0.18
    rows = []
    for y in range(size):
        row = bytearray()
        for x in range(size):
            mark = plate = 0
            for sy in range(samples):
                for sx in range(samples):
                    px, py = x + (sx + 0.5) / samples, y + (sy + 0.5) / samples
                    cx = min(max(px, radius), size - radius)
                    cy = min(max(py, radius), size - radius)
                    if (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2:
                        plate += 1
                        if in_mark((px - inset) / scale, (py - inset) / scale):
                            mark += 1
            n = samples * samples
            a = mark / plate if plate else 0
            rgb = [round(PLATE[i] + (BRASS[i] - PLATE[i]) * a) for i in range(3)]
            row += bytes(rgb + [round(255 * plate / n)])
        rows.append(bytes(row))
    return rows


def png(size):
    raw = b"".join(b"\x00" + r for r in pixels(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    """An ICO holding PNG images (Windows Vista and later read them)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        blobs += data
    return out + entries + blobs


def icns(images):
    """An ICNS holding PNG images under the types that name their sizes."""
    types = {32: b"ic11", 64: b"ic12", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b"".join(types[s] + struct.pack(">I", 8 + len(d)) + d for s, d in images)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "icons")
    os.makedirs(out, exist_ok=True)
    sizes = {s: png(s) for s in (16, 32, 48, 128, 256)}
    files = {
        "32x32.png": sizes[32],
        "128x128.png": sizes[128],
        "128x128@2x.png": sizes[256],
        "icon.ico": ico([(s, sizes[s]) for s in (16, 32, 48, 256)]),
        "icon.icns": icns([(s, sizes[s]) for s in (32, 128, 256)]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a short silent MP3 (MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, mono) for the fixture page.

Every frame is a valid header followed by zeroed side information and main data, which decodes to
silence. Usage: make_silent_mp3.py <output> [frames]
"""
import sys

FRAME_BYTES = 417  # 144 * 128000 / 44100, no padding
HEADER = bytes([0xFF, 0xFB, 0x90, 0xC0])

def main() -> None:
    out = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 96
    frame = HEADER + bytes(FRAME_BYTES - len(HEADER))
    with open(out, "wb") as f:
        f.write(frame * frames)

if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the sign-in window's banner (resource 405) as a PNG: a dark band with a rising price line and
its candles, 300 x 120 (the window draws it 300 px wide at 96 DPI). No imaging library needed.

Usage: draw_sign_in_banner.py [ROOT]
"""

import math
import os
import struct
import sys
import zlib

W, H = 300, 120


def png(px):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in px)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    px = [[(45 + y // 12, 47 + y // 10, 48 + y // 8) for _ in range(W)] for y in range(H)]
    # Candles: green falling, red rising, on a gently rising path.
    for i in range(14):
        x = 22 + i * 19
        mid = 86 - i * 3.4 + 9 * math.sin(i * 1.3)
        up = i % 3 != 1
        top, bottom = int(mid - 10), int(mid + 8)
        colour = (255, 50, 50) if up else (53, 172, 53)
        for y in range(top - 5, bottom + 5):
            px[y][x + 3] = colour
        for y in range(top, bottom):
            for dx in range(7):
                px[y][x + dx] = colour
    # The accent line above them.
    for x in range(10, W - 10):
        y = int(70 - (x - 10) * 0.17 + 7 * math.sin(x / 23.0))
        for dy in (0, 1):
            px[y + dy][x] = (0, 165, 255)
    os.makedirs(os.path.join(root, "src", "panes", "settings", "login", "images"), exist_ok=True)
    with open(os.path.join(root, "src", "panes", "settings", "login", "images", "405.png"), "wb") as f:
        f.write(png(px))


if __name__ == "__main__":
    main(sys.argv)

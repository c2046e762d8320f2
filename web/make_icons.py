#!/usr/bin/env python3
"""Draws the page's icons (the same picture as icon.svg) as PNG files: 192 and 512 pixels, and a
maskable 512 whose picture keeps inside the safe circle. Usage: make_icons.py OUT_DIR"""
import struct
import sys
import zlib
from pathlib import Path

NAVY, GOLD, RED, GREEN = (0x1F, 0x2D, 0x4D), (0xFF, 0xD2, 0x3D), (0xFF, 0x6B, 0x5C), (0x3D, 0xDC, 0x84)


def rounded(x, y, left, top, w, h, r):
    """Inside a rounded rectangle (units of the 512 grid)."""
    if not (left <= x <= left + w and top <= y <= top + h):
        return False
    cx = min(max(x, left + r), left + w - r)
    cy = min(max(y, top + r), top + h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def colour(x, y, maskable):
    """The picture at (x, y) of the 512 grid; None outside it."""
    if maskable:  # full bleed, the picture shrunk into the middle 80 %
        x, y = 256 + (x - 256) / 0.8, 256 + (y - 256) / 0.8
        shape = NAVY
    else:
        shape = NAVY if rounded(x, y, 0, 0, 512, 512, 112) else None
    if shape is None:
        return None
    c = shape
    if (x - 256) ** 2 + (y - 256) ** 2 <= 176 * 176:
        c = GOLD
    if rounded(x, y, 150, 238, 212, 36, 18):
        c = NAVY
    if rounded(x, y, 112, 178, 44, 156, 16) or rounded(x, y, 356, 178, 44, 156, 16):
        c = RED
    if rounded(x, y, 156, 206, 28, 100, 10) or rounded(x, y, 328, 206, 28, 100, 10):
        c = GREEN
    return c


def draw(size, maskable):
    s = 3  # samples per pixel along each axis
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            r = g = b = a = 0
            for sy in range(s):
                for sx in range(s):
                    c = colour((px + (sx + 0.5) / s) * 512 / size, (py + (sy + 0.5) / s) * 512 / size, maskable)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = s * s
            row += bytes((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, size, maskable in (("icon-192.png", 192, False), ("icon-512.png", 512, False),
                                 ("icon-maskable-512.png", 512, True)):
        (out / name).write_bytes(png(size, draw(size, maskable)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the picture of the About box and the splash window (an RGB PNG) to the given path.

The top left stays light: the program writes its version there in black.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 360, 180
SCALE = 6
# A 5x7 pixel font, enough for the name.
GLYPHS = {
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
}


def background(x, y):
    t = x / (WIDTH - 1)
    top = (236, 242, 250)
    bottom = (70, 110, 170)
    u = min(1.0, max(0.0, (t * 0.7 + y / HEIGHT * 0.5) - 0.1))
    return tuple(int(a + (b - a) * u) for a, b in zip(top, bottom))


def beam(x, y):
    # Light fanning out from a lens on the right, as a projector throws it.
    cx, cy = WIDTH - 40, HEIGHT // 2
    dx, dy = x - cx, y - cy
    r2 = dx * dx + dy * dy
    if r2 <= 18 * 18:
        return (250, 220, 120) if r2 <= 12 * 12 else (40, 50, 70)
    if dx < 0 and abs(dy) < -dx * 0.45:
        return (255, 246, 200)
    return None


def name_pixels(text, left, top):
    on = set()
    x = left
    for ch in text:
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for sy in range(SCALE):
                        for sx in range(SCALE):
                            on.add((x + col * SCALE + sx, top + row * SCALE + sy))
        x += 6 * SCALE
    return on


def main(path):
    name = name_pixels("VINTREL", 14, 70)
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])
        for x in range(WIDTH):
            if (x, y) in name:
                rgb = (30, 40, 90)
            else:
                rgb = beam(x, y) or background(x, y)
            row += bytes(rgb)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1])

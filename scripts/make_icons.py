#!/usr/bin/env python3
"""Draws the game's icon at the desktop's usual sizes into dist/icons/orvan-<size>.png.

A tower on a hill beside the creeps' winding path, on a night-blue tile. Pure Python (zlib and
struct only); every pixel is 4x4 supersampled so the small sizes stay clean. Run it again after
changing the drawing and commit the pictures.
"""
import math
import os
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256, 512]

BG_TOP = (0.10, 0.16, 0.30)
BG_BOTTOM = (0.04, 0.07, 0.15)
GRASS = (0.20, 0.55, 0.28)
PATH = (0.86, 0.72, 0.44)
TOWER = (0.78, 0.80, 0.86)
TOWER_DARK = (0.48, 0.51, 0.60)
GLOW = (0.35, 0.85, 1.00)
CREEP = (0.90, 0.25, 0.22)


def rounded_square(x, y, r):
    # x, y in [0, 1]; r the corner radius
    dx = max(r - x, 0, x - (1 - r))
    dy = max(r - y, 0, y - (1 - r))
    return dx * dx + dy * dy <= r * r


def dist_to_segment(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    cx, cy = ax + t * vx, ay + t * vy
    return math.hypot(px - cx, py - cy)


PATH_POINTS = [(0.06, 0.80), (0.34, 0.80), (0.34, 0.58), (0.70, 0.58), (0.70, 0.86), (0.96, 0.86)]


def sample(x, y):
    """Colour (r, g, b, a) of the icon at x, y in [0, 1], y down."""
    if not rounded_square(x, y, 0.16):
        return (0, 0, 0, 0)
    t = y
    col = tuple(BG_TOP[i] * (1 - t) + BG_BOTTOM[i] * t for i in range(3))
    # ground: the lower half
    if y > 0.50 + 0.04 * math.sin(x * 6.0):
        col = GRASS
    # the creeps' path
    d = min(dist_to_segment(x, y, *PATH_POINTS[i], *PATH_POINTS[i + 1]) for i in range(len(PATH_POINTS) - 1))
    if d < 0.055 and y > 0.5:
        col = PATH
    # creeps on the path
    for cx, cy in [(0.20, 0.80), (0.52, 0.58), (0.84, 0.86)]:
        if math.hypot(x - cx, y - cy) < 0.045:
            col = CREEP
    # the tower: a tapered body, a round head and a barrel
    if 0.36 < y < 0.66:
        half = 0.075 + (y - 0.36) * 0.12
        if abs(x - 0.5) < half:
            col = TOWER if x < 0.5 else TOWER_DARK
    if math.hypot(x - 0.5, y - 0.33) < 0.12:
        col = TOWER if (x - 0.5) + (y - 0.33) < 0.02 else TOWER_DARK
    if dist_to_segment(x, y, 0.5, 0.33, 0.76, 0.16) < 0.035:
        col = TOWER_DARK
    # the glowing eye and the shot
    if math.hypot(x - 0.5, y - 0.33) < 0.045:
        col = GLOW
    if dist_to_segment(x, y, 0.80, 0.135, 0.90, 0.07) < 0.018:
        col = GLOW
    return (*col, 1.0)


def render(size, ss=4):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    r, g, b, a = sample((px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0:
                rgb = [min(255, round(acc[i] / acc[3] * 255)) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [round(a * 255)])
        rows.append(bytes(row))
    return png(size, size, b"".join(rows))


def png(w, h, raw):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "dist", "icons")
    os.makedirs(out, exist_ok=True)
    for s in SIZES:
        with open(os.path.join(out, f"orvan-{s}.png"), "wb") as f:
            f.write(render(s))
    print(f"wrote {len(SIZES)} icons to {out}")


if __name__ == "__main__":
    main()

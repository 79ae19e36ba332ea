#!/usr/bin/env python3
"""Paints the game's textures as PNG files in assets/Textures/: the build platforms' deck plate
(one build cell per repeat), the ground's detail (light grey patches and tufts over the
ground's own colours) and the path indicator's chevron (pointing up the image,
the way the creeps walk). Plain Python, no packages: run it again after changing a texture."""
import math, os, random, struct, zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "Textures")


def write_png(name, width, height, pixels, channels):
    """pixels: rows of channel values 0..255, top row first."""
    raw = b"".join(b"\0" + bytes(int(max(0, min(255, round(v)))) for v in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour_type = {3: 2, 4: 6}[channels]
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(png)


def value_noise(size, cells, seed):
    """Smooth noise in 0..1 that wraps around at the edges (a texture that tiles)."""
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            fx, fy = x * cells / size, y * cells / size
            x0, y0 = int(fx), int(fy)
            tx, ty = fx - x0, fy - y0
            tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
            a, b = grid[y0 % cells][x0 % cells], grid[y0 % cells][(x0 + 1) % cells]
            c, d = grid[(y0 + 1) % cells][x0 % cells], grid[(y0 + 1) % cells][(x0 + 1) % cells]
            row.append((a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty)
        out.append(row)
    return out


def deck():
    """A steel plate: light face with a faint brushed grain, a dark seam all round (the build
    grid a player reads), a bevel lit from the top left and a rivet in each corner."""
    size = 64
    grain = value_noise(size, 16, 3)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 236 + (grain[y][x] - 0.5) * 14 + 3 * math.sin(y * 0.9 + grain[y][x] * 4)
            edge = min(x, y, size - 1 - x, size - 1 - y)
            if edge < 2:
                v = 120  # the seam between two cells
            elif edge < 4:
                v = 250 if (x < 4 or y < 4) and x + y < size else 196  # the bevel
            for cx, cy in ((8, 8), (size - 9, 8), (8, size - 9), (size - 9, size - 9)):
                d = math.hypot(x - cx, y - cy)
                if d < 2.6:
                    v = 210 + 40 * max(0.0, (cx - x + cy - y) / 5.2)  # a rivet's lit side
                elif d < 3.4:
                    v = min(v, 170)
            row += [v, v, v]
        rows.append(row)
    write_png("Deck.png", size, size, rows, 3)


def ground():
    """Light grey detail for grass and soil (it darkens what it covers by about a tenth):
    patches, tufts and speckle, tiling."""
    size = 128
    coarse, fine = value_noise(size, 8, 11), value_noise(size, 32, 12)
    rng = random.Random(13)
    tufts = [[0.0] * size for _ in range(size)]
    for _ in range(700):
        x, y, h = rng.randrange(size), rng.randrange(size), rng.randint(2, 5)
        lean = rng.choice((-1, 0, 1))
        for k in range(h):
            tufts[(y - k) % size][(x + (lean * k) // 2) % size] += 0.12 * (1 - k / h)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 0.88 + (coarse[y][x] - 0.5) * 0.16 + (fine[y][x] - 0.5) * 0.1 + 0.5 * tufts[y][x]
            v += (rng.random() - 0.5) * 0.04
            row += [min(1.0, v) * 255] * 3
        rows.append(row)
    write_png("Ground.png", size, size, rows, 3)


def chevron():
    """A white chevron with a dark rim, pointing to the image's top, on a clear ground."""
    size = 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            u, v = (x + 0.5) / size * 2 - 1, 1 - (y + 0.5) / size * 2  # v up
            # Distance to the chevron's two arms, from the tip (0, 0.55) down to (+-0.6, -0.25).
            d = 9.0
            for sx in (-1, 1):
                ax, ay, bx, by = 0.0, 0.55, 0.6 * sx, -0.25
                t = max(0.0, min(1.0, ((u - ax) * (bx - ax) + (v - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
                d = min(d, math.hypot(u - (ax + t * (bx - ax)), v - (ay + t * (by - ay))))
            core = max(0.0, min(1.0, (0.17 - d) / 0.05))
            rim = max(0.0, min(1.0, (0.26 - d) / 0.05))
            shade = 255 * core + 70 * (1 - core)
            row += [shade, shade, shade, 255 * rim]
        rows.append(row)
    write_png("Chevron.png", size, size, rows, 4)


os.makedirs(OUT, exist_ok=True)
deck()
ground()
chevron()
print("3 textures written to assets/Textures")

#!/usr/bin/env python3
"""Draws the web app's icons: a gilded picture frame on the game's night-purple, with a splash of
pink paint across the canvas, the game's first act. Pure Python (zlib PNG), no image library:

    python3 tools/make_icons.py OUT_DIR     # icon-180/192/512.png and icon-maskable-512.png

Every shape is a signed distance, so edges are antialiased at any size without supersampling.
"""
import math
import os
import struct
import sys
import zlib

BACKGROUND = (34, 28, 53)
WALL = (58, 48, 88)
GOLD = (232, 178, 58)
GOLD_DARK = (168, 112, 30)
CANVAS = (246, 238, 220)
PAINT = (236, 64, 122)
PAINT_LIGHT = (255, 128, 171)


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance to a rounded rectangle centred at (cx, cy)."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def splash(px, py, cx, cy, r):
    """Signed distance (roughly) to a paint splash: a wobbly blob with a few drops around it."""
    dx, dy = px - cx, py - cy
    a = math.atan2(dy, dx)
    wobble = 1.0 + 0.16 * math.sin(5 * a + 0.7) + 0.08 * math.sin(9 * a + 2.1)
    d = math.hypot(dx, dy) - r * wobble
    for angle, dist, size in ((0.6, 1.55, 0.22), (2.3, 1.45, 0.17), (3.9, 1.6, 0.2), (5.2, 1.4, 0.14)):
        ox = cx + math.cos(angle) * r * dist
        oy = cy + math.sin(angle) * r * dist
        d = min(d, math.hypot(px - ox, py - oy) - r * size)
    return d


def coverage(d, pixel):
    """Fraction of a pixel inside a shape at signed distance d (in pixels of size `pixel`)."""
    return min(1.0, max(0.0, 0.5 - d / pixel))


def mix(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def draw(size, maskable):
    """RGBA rows of one icon. Maskable icons keep their picture inside the central 80 % circle."""
    px = 1.0 / size
    scale = 0.72 if maskable else 0.9
    rows = []
    for y in range(size):
        v = (y + 0.5) / size
        row = bytearray()
        for x in range(size):
            u = (x + 0.5) / size
            if maskable:
                colour, alpha = BACKGROUND, 1.0
            else:
                d = rounded_box(u, v, 0.5, 0.5, 0.5, 0.5, 0.2)
                colour, alpha = BACKGROUND, coverage(d, px)
            # The wall light behind the frame.
            glow = max(0.0, 1.0 - math.hypot(u - 0.5, v - 0.42) / 0.55)
            colour = mix(colour, WALL, glow * 0.8)
            # Frame, inner bevel, canvas.
            fx, fy = 0.5 + (u - 0.5) / scale, 0.5 + (v - 0.5) / scale
            fp = px / scale
            outer = rounded_box(fx, fy, 0.5, 0.5, 0.36, 0.31, 0.03)
            bevel = rounded_box(fx, fy, 0.5, 0.5, 0.3, 0.25, 0.015)
            inner = rounded_box(fx, fy, 0.5, 0.5, 0.27, 0.22, 0.01)
            colour = mix(colour, GOLD, coverage(outer, fp))
            colour = mix(colour, GOLD_DARK, coverage(bevel, fp))
            colour = mix(colour, CANVAS, coverage(inner, fp))
            # The splash, clipped to the canvas, with a lighter centre.
            s = splash(fx, fy, 0.47, 0.52, 0.12)
            inside = coverage(inner, fp)
            colour = mix(colour, PAINT, coverage(s, fp) * inside)
            colour = mix(colour, PAINT_LIGHT, coverage(splash(fx, fy, 0.44, 0.49, 0.045), fp) * inside)
            row += bytes((int(round(colour[0])), int(round(colour[1])), int(round(colour[2])),
                          int(round(alpha * 255))))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


ICONS = (("icon-180.png", 180, False), ("icon-192.png", 192, False), ("icon-512.png", 512, False),
         ("icon-maskable-512.png", 512, True))


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    for name, size, maskable in ICONS:
        with open(os.path.join(out, name), "wb") as f:
            f.write(png(size, draw(size, maskable)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

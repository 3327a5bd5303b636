#!/usr/bin/env python3
"""make_icon.py OUT.ico: draws the program's icon and writes it as an icon file.

The emblem is drawn from geometry, not copied from an image: a rounded square
in deep teal with a white ring open to the right (a "C") and an amber dot in
its opening. One 32-bit image (BGRA with alpha, plus the AND mask that icon
files carry) is written for each size the window class may ask for.
"""

import math
import struct
import sys

SIZES = (16, 24, 32, 48, 64, 128, 256)
SUPERSAMPLING = 4

BACKGROUND = (0x0E, 0x5E, 0x6F)  # deep teal, RGB
RING = (0xFF, 0xFF, 0xFF)
DOT = (0xF5, 0xB0, 0x41)         # amber


def inside_rounded_square(x, y):
    """Unit coordinates in [0, 1]; corner radius 0.22."""
    r = 0.22
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_ring(x, y):
    dx, dy = x - 0.5, y - 0.5
    distance = math.hypot(dx, dy)
    if not 0.22 <= distance <= 0.36:
        return False
    # Opening of 70 degrees facing right.
    return abs(math.degrees(math.atan2(dy, dx))) > 35


def inside_dot(x, y):
    return (x - 0.74) ** 2 + (y - 0.5) ** 2 <= 0.075 ** 2


def pixel(size, px, py):
    """RGBA of one pixel, by supersampling."""
    totals = [0.0, 0.0, 0.0]
    covered = 0
    for sy in range(SUPERSAMPLING):
        for sx in range(SUPERSAMPLING):
            x = (px + (sx + 0.5) / SUPERSAMPLING) / size
            y = (py + (sy + 0.5) / SUPERSAMPLING) / size
            if not inside_rounded_square(x, y):
                continue
            colour = BACKGROUND
            if inside_ring(x, y):
                colour = RING
            elif inside_dot(x, y):
                colour = DOT
            covered += 1
            for i in range(3):
                totals[i] += colour[i]
    if covered == 0:
        return (0, 0, 0, 0)
    r, g, b = (round(t / covered) for t in totals)
    alpha = round(255 * covered / SUPERSAMPLING ** 2)
    return (r, g, b, alpha)


def image_entry(size):
    """A BITMAPINFOHEADER image: height doubled, rows bottom-up, then the mask."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour_rows = []
    mask_rows = []
    mask_row_bytes = ((size + 31) // 32) * 4
    for py in reversed(range(size)):
        row = bytearray()
        mask = bytearray(mask_row_bytes)
        for px in range(size):
            r, g, b, a = pixel(size, px, py)
            row += bytes((b, g, r, a))
            if a == 0:
                mask[px // 8] |= 0x80 >> (px % 8)
        colour_rows.append(bytes(row))
        mask_rows.append(bytes(mask))
    return header + b"".join(colour_rows) + b"".join(mask_rows)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUT.ico")
    images = [image_entry(size) for size in SIZES]
    directory = struct.pack("<HHH", 0, 1, len(SIZES))
    offset = 6 + 16 * len(SIZES)
    entries = b""
    for size, image in zip(SIZES, images):
        dimension = 0 if size == 256 else size  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + entries + b"".join(images))


if __name__ == "__main__":
    main()

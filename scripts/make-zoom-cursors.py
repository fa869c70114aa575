#!/usr/bin/env python3
"""Draws the print preview's zoom cursors (a magnifying glass with "+" or "-") as 32 x 32 PNG
files in resources/richtext/cursors; the hot spot is the centre of the glass (12, 12). Run by hand
from the repository root; the committed files are its output."""
import math
import struct
import zlib

SIZE = 32
CENTRE = 12.0
RADIUS = 8.5


def pixel(x, y, sign):
    px, py = x + 0.5, y + 0.5
    d = math.hypot(px - CENTRE, py - CENTRE)
    # The handle: a thick line from the rim down to the lower right.
    t = ((px - CENTRE) + (py - CENTRE)) / 2.0
    across = abs((px - CENTRE) - (py - CENTRE)) / math.sqrt(2)
    if RADIUS + 1 <= t * math.sqrt(2) <= RADIUS + 11 and across <= 2.2:
        return (0, 0, 0, 255)
    if RADIUS - 1.2 <= d <= RADIUS + 1.2:
        return (0, 0, 0, 255)
    if d < RADIUS - 1.2:
        # The sign inside the glass, black on white.
        horizontal = abs(py - CENTRE) <= 1.1 and abs(px - CENTRE) <= 4.6
        vertical = sign == '+' and abs(px - CENTRE) <= 1.1 and abs(py - CENTRE) <= 4.6
        return (0, 0, 0, 255) if horizontal or vertical else (255, 255, 255, 255)
    return (0, 0, 0, 0)


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


for name, sign in (('zoom-in', '+'), ('zoom-out', '-')):
    rows = [[pixel(x, y, sign) for x in range(SIZE)] for y in range(SIZE)]
    with open(f'resources/richtext/cursors/{name}.png', 'wb') as out:
        out.write(png(rows))

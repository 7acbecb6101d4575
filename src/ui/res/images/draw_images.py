#!/usr/bin/env python3
"""Draws the program's icons and logo and writes them next to this script.

Run it again after changing a picture; the results are committed, so a build needs no
Python. Standard library only: the pictures are drawn into RGBA arrays, 4x4 supersampled
for smooth edges, and written as PNG (and the application icon also as ICO with 32x32 and
16x16 images).
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # supersampling factor


class Canvas:
    def __init__(self, w, h, background=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(background) for _ in range(w * h * SS * SS)]

    def _put(self, x, y, c):
        if 0 <= x < self.w * SS and 0 <= y < self.h * SS:
            p = self.px[y * self.w * SS + x]
            a = c[3] / 255.0
            for i in range(3):
                p[i] = int(p[i] * (1 - a) + c[i] * a)
            p[3] = max(p[3], c[3])

    def shape(self, inside, c):
        """Fills every subpixel whose centre (in output pixels) satisfies inside(x, y)."""
        for sy in range(self.h * SS):
            y = (sy + 0.5) / SS
            for sx in range(self.w * SS):
                if inside((sx + 0.5) / SS, y):
                    self._put(sx, sy, c)

    def rect(self, x0, y0, x1, y1, c):
        self.shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, c)

    def round_rect(self, x0, y0, x1, y1, r, c):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.shape(inside, c)

    def circle(self, cx, cy, r, c):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)

    def ring(self, cx, cy, r0, r1, c):
        self.shape(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, c)

    def line(self, xa, ya, xb, yb, width, c):
        dx, dy = xb - xa, yb - ya
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / length2))
            px, py = xa + t * dx, ya + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
        self.shape(inside, c)

    def polygon(self, points, c):
        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.shape(inside, c)

    def pixels(self):
        """Downsampled RGBA rows."""
        out = []
        n = SS * SS
        for y in range(self.h):
            row = []
            for x in range(self.w):
                acc = [0, 0, 0, 0]
                for sy in range(SS):
                    base = (y * SS + sy) * self.w * SS + x * SS
                    for sx in range(SS):
                        p = self.px[base + sx]
                        a = p[3]
                        acc[0] += p[0] * a
                        acc[1] += p[1] * a
                        acc[2] += p[2] * a
                        acc[3] += a
                alpha = acc[3] / n
                if acc[3]:
                    row.append(tuple(int(acc[i] / acc[3]) for i in range(3)) + (int(alpha),))
                else:
                    row.append((0, 0, 0, 0))
            out.append(row)
        return out


def png_bytes(rows, alpha=True):
    h, w = len(rows), len(rows[0])
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for p in row:
            raw.extend(p if alpha else p[:3])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    colour_type = 6 if alpha else 2
    header = struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def ico_bytes(images):
    """An ICO of 32-bit BMP images with their AND masks, as the platform's icons are."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for rows in images:
        h, w = len(rows), len(rows[0])
        xor = bytearray()
        for row in reversed(rows):
            for r, g, b, a in row:
                xor.extend((b, g, r, a))
        mask_stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for row in reversed(rows):
            bits = bytearray(mask_stride)
            for x, p in enumerate(row):
                if p[3] < 128:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask.extend(bits)
        header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask),
                             0, 0, 0, 0)
        blob = header + xor + mask
        entries.append(struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


class ScaledCanvas(Canvas):
    """A canvas drawn in the coordinates of its 1x size, with scale times the pixels."""

    def __init__(self, w, h, scale, background=(0, 0, 0, 0)):
        super().__init__(w * scale, h * scale, background)
        self.scale = scale

    def shape(self, inside, c):
        k = self.scale
        super().shape(lambda x, y: inside(x / k, y / k), c)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# Colours
NAVY = (30, 58, 110, 255)
STEEL = (92, 110, 140, 255)
CASE = (200, 208, 220, 255)
CASE_DARK = (120, 130, 148, 255)
GREEN = (40, 190, 70, 255)
AMBER = (240, 170, 30, 255)
RED = (215, 30, 30, 255)
WHITE = (255, 255, 255, 255)
BLACK = (25, 25, 30, 255)
CABLE = (50, 120, 200, 255)


def device(size):
    """A device box with two status lights on a network cable."""
    s = size / 16.0
    c = Canvas(size, size)
    c.line(8 * s, 9 * s, 8 * s, 16 * s, 2.2 * s, CABLE)  # the cable down from the box
    c.line(0, 14.5 * s, 16 * s, 14.5 * s, 2.0 * s, CABLE)  # the network it is on
    c.round_rect(1 * s, 2.5 * s, 15 * s, 10.5 * s, 1.5 * s, CASE_DARK)
    c.round_rect(1.8 * s, 3.3 * s, 14.2 * s, 9.7 * s, 1.0 * s, CASE)
    c.circle(4.2 * s, 6.5 * s, 1.25 * s, GREEN)
    c.circle(7.4 * s, 6.5 * s, 1.25 * s, AMBER)
    c.rect(10 * s, 5.6 * s, 13 * s, 7.4 * s, STEEL)  # the port
    return c


def exclamation(size):
    """A red exclamation mark in a white outline, so that it stands out on a dark list as on
    a light one."""
    s = size / 16.0
    c = Canvas(size, size)
    o = 1.1 * s  # the outline's width
    c.polygon([(5.6 * s - o, 1 * s - o), (10.4 * s + o, 1 * s - o), (9.2 * s + o, 10.5 * s + o),
               (6.8 * s - o, 10.5 * s + o)], WHITE)
    c.circle(8 * s, 13.6 * s, 1.8 * s + o, WHITE)
    c.polygon([(5.6 * s, 1 * s), (10.4 * s, 1 * s), (9.2 * s, 10.5 * s), (6.8 * s, 10.5 * s)],
              RED)
    c.circle(8 * s, 13.6 * s, 1.8 * s, RED)
    return c


def binoculars(size):
    """Binoculars: two barrels joined by a bridge."""
    s = size / 16.0
    c = Canvas(size, size)
    c.round_rect(2.2 * s, 2 * s, 6.6 * s, 9 * s, 1.2 * s, BLACK)
    c.round_rect(9.4 * s, 2 * s, 13.8 * s, 9 * s, 1.2 * s, BLACK)
    c.rect(6 * s, 5 * s, 10 * s, 8 * s, BLACK)
    c.circle(4.2 * s, 11 * s, 3.6 * s, BLACK)
    c.circle(11.8 * s, 11 * s, 3.6 * s, BLACK)
    c.circle(4.2 * s, 11 * s, 2.3 * s, (90, 150, 220, 255))
    c.circle(11.8 * s, 11 * s, 2.3 * s, (90, 150, 220, 255))
    c.circle(3.5 * s, 10.3 * s, 0.8 * s, WHITE)
    c.circle(11.1 * s, 10.3 * s, 0.8 * s, WHITE)
    return c


def app_icon(size):
    """The application: a device on a network, on a navy disc."""
    s = size / 32.0
    c = Canvas(size, size)
    c.circle(16 * s, 16 * s, 15.5 * s, NAVY)
    c.line(5 * s, 24 * s, 27 * s, 24 * s, 2.4 * s, CABLE)
    c.line(16 * s, 19 * s, 16 * s, 24 * s, 2.4 * s, CABLE)
    c.round_rect(6 * s, 8 * s, 26 * s, 19 * s, 2 * s, CASE_DARK)
    c.round_rect(7 * s, 9 * s, 25 * s, 18 * s, 1.5 * s, CASE)
    c.circle(10.5 * s, 13.5 * s, 1.8 * s, GREEN)
    c.circle(15 * s, 13.5 * s, 1.8 * s, AMBER)
    c.rect(18.5 * s, 12 * s, 23 * s, 15 * s, STEEL)
    for x in (5, 27):
        c.circle(x * s, 24 * s, 2 * s, WHITE)
    return c


def logo(scale=1):
    """The product logo: a device among three linked nodes over the word ZELK."""
    c = ScaledCanvas(99, 95, scale, (255, 255, 255, 255))
    c.round_rect(0, 0, 99, 95, 8, (236, 242, 250, 255))
    nodes = [(20, 18), (79, 18), (49.5, 8)]
    hub = (49.5, 38)
    for n in nodes:
        c.line(n[0], n[1], hub[0], hub[1], 2.4, CABLE)
    for n in nodes:
        c.circle(n[0], n[1], 5.2, NAVY)
        c.circle(n[0], n[1], 2.6, GREEN)
    c.round_rect(26, 30, 73, 53, 4, CASE_DARK)
    c.round_rect(28, 32, 71, 51, 3, CASE)
    c.circle(35, 41.5, 3, GREEN)
    c.circle(44, 41.5, 3, AMBER)
    c.rect(54, 38, 66, 45, STEEL)
    # Z E L K in bars
    y0, y1, t = 62, 86, 4.2
    # Z
    c.rect(10, y0, 28, y0 + t, NAVY)
    c.rect(10, y1 - t, 28, y1, NAVY)
    c.polygon([(23.5, y0 + t), (28, y0 + t), (14.5, y1 - t), (10, y1 - t)], NAVY)
    # E
    c.rect(33, y0, 37.2, y1, NAVY)
    c.rect(33, y0, 48, y0 + t, NAVY)
    c.rect(33, (y0 + y1) / 2 - t / 2, 46, (y0 + y1) / 2 + t / 2, NAVY)
    c.rect(33, y1 - t, 48, y1, NAVY)
    # L
    c.rect(53, y0, 57.2, y1, NAVY)
    c.rect(53, y1 - t, 67, y1, NAVY)
    # K
    c.rect(71, y0, 75.2, y1, NAVY)
    c.line(74, (y0 + y1) / 2, 87, y0 + 1.5, t, NAVY)
    c.line(74, (y0 + y1) / 2, 87, y1 - 1.5, t, NAVY)
    return c


if __name__ == "__main__":
    # The row icons at 16 pixels and, for screens scaled 2x, at 32 ("@2x", Qt's naming).
    for name, draw in (("device", device), ("no_address", exclamation),
                       ("searching", binoculars)):
        write(name + ".png", png_bytes(draw(16).pixels()))
        write(name + "@2x.png", png_bytes(draw(32).pixels()))
    write("app.ico", ico_bytes([app_icon(32).pixels(), app_icon(16).pixels()]))
    write("app-64.png", png_bytes(app_icon(64).pixels()))
    # 24-bit colour, no alpha: the logo stands on the window's own background.
    write("logo.png", png_bytes(logo().pixels(), alpha=False))
    write("logo@2x.png", png_bytes(logo(2).pixels(), alpha=False))

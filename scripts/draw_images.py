#!/usr/bin/env python3
"""Draw the program's images: the refresh symbol and the application icon.

Run from the repository root:

    python3 scripts/draw_images.py

Writes src/images/update.png, src/images/app_16.png, src/images/app_32.png
and src/images/app.ico. Only the standard library is used, so nothing has to
be installed, and the output is the same on every run.

Shapes are signed distance functions (negative inside, in pixels). A pixel
far from every edge is filled or left empty from one sample at its centre;
only pixels that an edge may cross are supersampled, which keeps a 512 x 512
drawing fast in plain Python.
"""

import math
import os
import struct
import sys
import zlib

OUT_DIR = os.path.join("src", "images")

# Points per axis inside a pixel that an edge crosses.
SUPERSAMPLE = 8
# A pixel whose centre is farther than this from an edge is wholly in or out
# (half the diagonal of a pixel, rounded up).
EDGE_REACH = 0.75


# ---------------------------------------------------------------------------
# Shapes. Each one is a function (x, y) -> signed distance. The returned
# value never overstates the true distance to the edge; that is all the
# rasteriser needs to skip pixels safely.
# ---------------------------------------------------------------------------

def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else ((px - ax) * dx + (py - ay) * dy) / length2
    t = min(1.0, max(0.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def polygon(points):
    """Any simple polygon; inside is decided by the even-odd rule."""
    edges = list(zip(points, points[1:] + points[:1]))

    def sdf(x, y):
        inside = False
        nearest = float("inf")
        for (ax, ay), (bx, by) in edges:
            nearest = min(nearest, segment_distance(x, y, ax, ay, bx, by))
            if (ay > y) != (by > y):
                cross_x = ax + (y - ay) * (bx - ax) / (by - ay)
                if x < cross_x:
                    inside = not inside
        return -nearest if inside else nearest

    return sdf


def rounded_rect(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def sdf(x, y):
        qx = abs(x - cx) - hx
        qy = abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return sdf


def rect(x0, y0, x1, y1):
    return rounded_rect(x0, y0, x1, y1, 0.0)


def arc_band(cx, cy, radius, width, start, sweep):
    """A band of the given width along a circle, with square ends.

    Angles are in degrees, measured the way the screen draws them: y points
    down, so a growing angle turns clockwise.
    """
    half = width / 2
    a0 = math.radians(start)
    span = math.radians(sweep)

    def cap(angle):
        c, s = math.cos(angle), math.sin(angle)
        return (cx + (radius - half) * c, cy + (radius - half) * s,
                cx + (radius + half) * c, cy + (radius + half) * s)

    caps = (cap(a0), cap(a0 + span))

    def sdf(x, y):
        rho = math.hypot(x - cx, y - cy)
        band = abs(rho - radius) - half
        to_cap = min(segment_distance(x, y, *c) for c in caps)
        offset = (math.atan2(y - cy, x - cx) - a0) % (2 * math.pi)
        if offset > span:
            # Beyond the ends: the nearest point of the band is on a cap.
            return to_cap
        if band > 0:
            return band
        return max(band, -to_cap)

    return sdf


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


# ---------------------------------------------------------------------------
# Rasteriser
# ---------------------------------------------------------------------------

def coverage(shape, width, height):
    """Fraction of each pixel covered by the shape, rows of floats 0..1."""
    n = SUPERSAMPLE
    offsets = [(i + 0.5) / n for i in range(n)]
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            d = shape(px + 0.5, py + 0.5)
            if d >= EDGE_REACH:
                row.append(0.0)
            elif d <= -EDGE_REACH:
                row.append(1.0)
            else:
                hits = sum(1 for oy in offsets for ox in offsets
                           if shape(px + ox, py + oy) < 0)
                row.append(hits / (n * n))
        rows.append(row)
    return rows


class Canvas:
    """Straight (not premultiplied) RGBA, painted with the "over" rule."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[(0.0, 0.0, 0.0, 0.0)] * width for _ in range(height)]

    def fill(self, shape, colour):
        r, g, b = (c / 255 for c in colour)
        cov = coverage(shape, self.width, self.height)
        for y in range(self.height):
            line = self.pixels[y]
            for x in range(self.width):
                a = cov[y][x]
                if a == 0.0:
                    continue
                dr, dg, db, da = line[x]
                below = da * (1 - a)
                out_a = a + below
                line[x] = ((r * a + dr * below) / out_a,
                           (g * a + dg * below) / out_a,
                           (b * a + db * below) / out_a,
                           out_a)

    def rgba_rows(self):
        to_byte = lambda v: int(round(min(1.0, max(0.0, v)) * 255))
        rows = []
        for line in self.pixels:
            row = bytearray()
            for r, g, b, a in line:
                if to_byte(a) == 0:
                    row += b"\0\0\0\0"
                else:
                    row += bytes(to_byte(v) for v in (r, g, b, a))
            rows.append(bytes(row))
        return rows


# ---------------------------------------------------------------------------
# PNG writer
# ---------------------------------------------------------------------------

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev, step):
    """PNG filter `kind` (0 none, 1 sub, 2 up, 3 average, 4 paeth)."""
    out = bytearray([kind])
    for i, v in enumerate(row):
        a = row[i - step] if i >= step else 0
        b = prev[i]
        c = prev[i - step] if i >= step else 0
        predicted = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
        out.append((v - predicted) & 0xFF)
    return bytes(out)


def compress_rows(rows, step):
    """Compress the scanlines, choosing filters so the stream is smallest.

    Tries one filter for the whole image, each in turn, and a row-by-row
    choice that keeps whichever filter adds the fewest compressed bytes;
    the shortest result wins.
    """
    blank = bytes(len(rows[0]))
    candidates = []
    for kind in range(5):
        prev, data = blank, bytearray()
        for row in rows:
            data += filter_row(kind, row, prev, step)
            prev = row
        candidates.append(zlib.compress(bytes(data), 9))

    stream = zlib.compressobj(9)
    out, prev = bytearray(), blank
    for row in rows:
        best = None
        for kind in range(5):
            line = filter_row(kind, row, prev, step)
            trial = stream.copy()
            size = len(trial.compress(line)) + len(trial.flush(zlib.Z_SYNC_FLUSH))
            if best is None or size < best[0]:
                best = (size, line)
        out += stream.compress(best[1])
        prev = row
    out += stream.flush()
    candidates.append(bytes(out))
    return min(candidates, key=len)


def png_bytes(width, height, bit_depth, colour_type, rows, step, extra=()):
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    parts = [b"\x89PNG\r\n\x1a\n", png_chunk(b"IHDR", header)]
    parts += [png_chunk(kind, data) for kind, data in extra]
    parts.append(png_chunk(b"IDAT", compress_rows(rows, step)))
    parts.append(png_chunk(b"IEND", b""))
    return b"".join(parts)


def rgba_png(width, height, rows):
    return png_bytes(width, height, 8, 6, rows, 4)


def indexed4_png(width, height, index_rows, palette, transparent):
    """Colour type 3 at 4 bits a pixel; entry `transparent` is see-through."""
    assert len(palette) == 16
    packed = []
    for row in index_rows:
        if len(row) % 2:
            row = row + [0]
        packed.append(bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2)))
    plte = b"".join(bytes(c) for c in palette)
    trns = bytes(0 if i == transparent else 255 for i in range(16))
    return png_bytes(width, height, 4, 3, packed, 1,
                     extra=((b"PLTE", plte), (b"tRNS", trns)))


# ---------------------------------------------------------------------------
# ICO writer: each image as a 32-bit BMP (BGRA rows bottom-up, then a 1-bit
# AND mask), the form every icon reader understands at these small sizes.
# ---------------------------------------------------------------------------

def ico_dib(size, rgba_rows):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rgba_rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, rgba_rows)."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries, blobs = b"", b""
    for size, rows in images:
        blob = ico_dib(size, rows)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                               len(blob), offset)
        offset += len(blob)
        blobs += blob
    return directory + entries + blobs


# ---------------------------------------------------------------------------
# The refresh symbol: two arrows chasing each other clockwise.
# ---------------------------------------------------------------------------

BLUE = (0x1C, 0x6C, 0xD8)
WHITE = (0xFF, 0xFF, 0xFF)


def refresh_shape(size):
    c = size / 2
    radius = size * 0.305        # centre line of the band
    band = size * 0.11           # band thickness
    head_half = size * 0.12      # how far the arrow head sticks out each side
    tail_gap = 26                # degrees of empty circle before each tail
    head_sweep = 38              # degrees the arrow head covers along the circle

    parts = []
    for first in (0, 180):
        # Each arrow owns half the circle: a gap, the band, then the head
        # whose point turns clockwise towards the tail of the other arrow.
        start = first + 200 + tail_gap
        base = first + 200 + 180 - head_sweep
        tip = first + 200 + 180
        parts.append(arc_band(c, c, radius, band, start, base - start + 1))
        b = math.radians(base)
        t = math.radians(tip)
        inner, outer = radius - band / 2 - head_half, radius + band / 2 + head_half
        parts.append(polygon([
            (c + inner * math.cos(b), c + inner * math.sin(b)),
            (c + outer * math.cos(b), c + outer * math.sin(b)),
            (c + radius * math.cos(t), c + radius * math.sin(t)),
        ]))
    return union(*parts)


def draw_update(size=512):
    levels = 15
    # Entry 0 is the see-through background; 1..15 blend white into blue so
    # that edge pixels keep their smoothness against a light window.
    palette = [tuple(round(w + (b - w) * i / levels) for w, b in zip(WHITE, BLUE))
               for i in range(levels + 1)]
    cov = coverage(refresh_shape(size), size, size)
    index_rows = [[int(round(v * levels)) for v in row] for row in cov]
    return indexed4_png(size, size, index_rows, palette, transparent=0)


# ---------------------------------------------------------------------------
# The application icon: a blue handheld console held sideways.
# Each size has its own layout so that details land on whole pixels.
# ---------------------------------------------------------------------------

BODY_EDGE = (0x15, 0x3E, 0x8A)
BODY = (0x2F, 0x74, 0xE0)
BODY_LIGHT = (0x5C, 0x98, 0xF0)
SCREEN_FRAME = (0x1A, 0x24, 0x38)
SCREEN = (0x9C, 0xC8, 0x8A)
SCREEN_SHINE = (0xC4, 0xE2, 0xB4)
DPAD = (0x14, 0x1C, 0x2C)
BUTTON = (0xF2, 0xF4, 0xF8)
BUTTON_EDGE = (0x14, 0x1C, 0x2C)

LAYOUTS = {
    32: dict(body=(1, 7, 31, 25), body_radius=6.0, edge=1.0,
             screen_frame=(10, 10, 22, 22), frame_radius=1.0,
             screen=(11, 11, 21, 21),
             dpad_centre=(6, 16), dpad_arm=3, dpad_width=2,
             buttons=((25.0, 18.0), (27.9, 14.2)), button_radius=1.4, button_ring=0.6),
    16: dict(body=(0, 3, 16, 13), body_radius=3.0, edge=1.0,
             screen_frame=(4, 5, 12, 12), frame_radius=0.5,
             screen=(5, 6, 11, 11),
             dpad_centre=(2.5, 8.5), dpad_arm=1.5, dpad_width=1,
             buttons=((13.5, 9.5), (14.5, 7.5)), button_radius=0.62, button_ring=0.0),
}


def draw_console(size):
    L = LAYOUTS[size]
    canvas = Canvas(size, size)
    x0, y0, x1, y1 = L["body"]
    r, e = L["body_radius"], L["edge"]
    canvas.fill(rounded_rect(x0, y0, x1, y1, r), BODY_EDGE)
    canvas.fill(rounded_rect(x0 + e, y0 + e, x1 - e, y1 - e, r - e), BODY)
    # A lighter strip along the top reads as the body catching the light.
    top = rounded_rect(x0 + e, y0 + e, x1 - e, y1 - e, r - e)
    lower = rect(x0, y0 + e + (y1 - y0) * 0.18, x1, y1)
    canvas.fill(subtract(top, lower), BODY_LIGHT)

    canvas.fill(rounded_rect(*L["screen_frame"], L["frame_radius"]), SCREEN_FRAME)
    sx0, sy0, sx1, sy1 = L["screen"]
    canvas.fill(rect(sx0, sy0, sx1, sy1), SCREEN)
    shine = polygon([(sx0, sy0), (sx0 + (sx1 - sx0) * 0.55, sy0),
                     (sx0, sy0 + (sy1 - sy0) * 0.55)])
    canvas.fill(shine, SCREEN_SHINE)

    dx, dy = L["dpad_centre"]
    arm, half = L["dpad_arm"], L["dpad_width"] / 2
    canvas.fill(union(rect(dx - arm, dy - half, dx + arm, dy + half),
                      rect(dx - half, dy - arm, dx + half, dy + arm)), DPAD)

    br = L["button_radius"]
    for bx, by in L["buttons"]:
        canvas.fill(circle(bx, by, br + L["button_ring"]), BUTTON_EDGE)
        canvas.fill(circle(bx, by, br), BUTTON)
    return canvas.rgba_rows()


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    outputs = {"update.png": draw_update()}
    icons = []
    for size in (16, 32):
        rows = draw_console(size)
        outputs["app_%d.png" % size] = rgba_png(size, size, rows)
        icons.append((size, rows))
    outputs["app.ico"] = ico_bytes(icons)
    for name, data in outputs.items():
        with open(os.path.join(OUT_DIR, name), "wb") as f:
            f.write(data)
        print("%-12s %6d bytes" % (name, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

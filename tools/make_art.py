#!/usr/bin/env python3
"""Draws Tavik's two pictures and writes them into src/app/res/.

tavik.ico  the program icon: one 32 x 32 image, 16 colours, with its mask;
           a framed landscape (sky, sun, hills) hanging on a cord.
bbok.bmp   the OK button's glyph: 36 x 18, 16 colours, two 18 x 18 images
           side by side, a green tick and the same tick grey and embossed
           for the disabled button, on olive, the colour the button treats
           as transparent (it reads it from the bottom-left pixel).

Both use the standard 16-colour palette, so they look the same on a
16-colour screen as anywhere else. Run it again after changing a drawing;
the output is committed with it and is the same on every run.
"""

import math
import pathlib
import struct

# The standard 16-colour palette, in the order GDI knows it.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(8, 16)

# Pixels of the icon that the mask leaves transparent.
CLEAR = None


def canvas(width, height, fill):
    return [[fill] * width for _ in range(height)]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def stroke(points, radius, width, height):
    """The set of pixels whose centres lie within radius of the polyline."""
    hit = set()
    for y in range(height):
        for x in range(width):
            cx, cy = x + 0.5, y + 0.5
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                if segment_distance(cx, cy, ax, ay, bx, by) <= radius:
                    hit.add((x, y))
                    break
    return hit


def paint(image, pixels, colour, dx=0, dy=0):
    height, width = len(image), len(image[0])
    for x, y in pixels:
        if 0 <= x + dx < width and 0 <= y + dy < height:
            image[y + dy][x + dx] = colour


def hill(x, centre, base, height, width):
    """The top edge of a round hill at column x."""
    return base - height * math.exp(-((x + 0.5 - centre) / width) ** 2)


def draw_icon():
    image = canvas(32, 32, CLEAR)

    # The cord from the nail to the frame's top corners.
    paint(image, stroke([(7.5, 5.0), (16.0, 0.8), (24.5, 5.0)], 0.55, 32, 5), GRAY)
    image[0][15] = image[0][16] = BLACK

    # The frame: a black edge, three pixels of wood lit from the top left,
    # and a dark inner edge around the picture.
    left, top, right, bottom = 1, 4, 30, 28
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            ring = min(x - left, y - top, right - x, bottom - y)
            if ring == 0 or ring == 4:
                colour = BLACK
            elif ring == 1 and (x - left == 1 or y - top == 1):
                colour = YELLOW
            elif ring == 3 and (right - x == 3 or bottom - y == 3):
                colour = YELLOW
            elif ring == 1 or (ring == 3 and (x - left == 3 or y - top == 3)):
                colour = MAROON
            else:
                colour = OLIVE
            image[y][x] = colour

    # The picture inside: sky darker at the top, the sun, two hills.
    inner_left, inner_top, inner_right, inner_bottom = 6, 9, 25, 23
    for y in range(inner_top, inner_bottom + 1):
        for x in range(inner_left, inner_right + 1):
            row = y - inner_top
            if row < 3 or (row == 3 and (x + y) % 2 == 0):
                colour = BLUE
            else:
                colour = AQUA
            if math.hypot(x - 20, y - 13) <= 2.3:
                colour = YELLOW
            if y + 0.5 >= hill(x, 20, 21.0, 6.0, 5.0):
                colour = GREEN
            if y + 0.5 >= hill(x, 10, 24.0, 7.0, 7.0):
                colour = LIME
            image[y][x] = colour
    # A small cloud.
    for x, y in [(9, 12), (10, 12), (11, 12), (12, 12), (10, 11), (11, 11)]:
        image[y][x] = WHITE
    return image


def tick_pixels():
    return stroke([(3.5, 9.5), (7.5, 13.5), (14.5, 4.5)], 1.45, 18, 18)


def draw_glyph():
    image = canvas(36, 18, OLIVE)
    tick = tick_pixels()
    paint(image, tick, GREEN)
    # The disabled one: a white copy one pixel down and right, grey on top,
    # so the tick looks pressed into the button face.
    paint(image, tick, WHITE, dx=18 + 1, dy=1)
    paint(image, tick, GRAY, dx=18)
    return image


def pack_rows_4bit(image):
    """Bottom-up rows of 4-bit indices, each padded to 4 bytes."""
    rows = []
    for row in reversed(image):
        data = bytearray()
        for i in range(0, len(row), 2):
            high = row[i]
            low = row[i + 1] if i + 1 < len(row) else 0
            data.append((high << 4) | low)
        while len(data) % 4:
            data.append(0)
        rows.append(bytes(data))
    return b"".join(rows)


def pack_mask(image):
    """Bottom-up rows of the 1-bit mask: 1 where the icon is transparent."""
    rows = []
    for row in reversed(image):
        bits = 0
        for pixel in row:
            bits = (bits << 1) | (pixel is CLEAR)
        data = bits.to_bytes(len(row) // 8, "big")
        rows.append(data + b"\0" * (-len(data) % 4))
    return b"".join(rows)


def palette_bytes():
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)


def info_header(width, height, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0,
                       image_size, 0, 0, 0, 0)


def icon_file(image):
    # Transparent pixels are black under the mask, as the screen's XOR
    # then leaves them untouched.
    opaque = [[BLACK if p is CLEAR else p for p in row] for row in image]
    xor = pack_rows_4bit(opaque)
    mask = pack_mask(image)
    # An icon's header counts the colour image and the mask together.
    dib = info_header(32, 64, len(xor) + len(mask)) + palette_bytes() + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(dib), 6 + 16)
    return directory + entry + dib


def bitmap_file(image):
    bits = pack_rows_4bit(image)
    info = info_header(len(image[0]), len(image), len(bits)) + palette_bytes()
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    return header + info + bits


def main():
    res = pathlib.Path(__file__).resolve().parent.parent / "src" / "app" / "res"
    res.mkdir(parents=True, exist_ok=True)
    (res / "tavik.ico").write_bytes(icon_file(draw_icon()))
    (res / "bbok.bmp").write_bytes(bitmap_file(draw_glyph()))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the widget-kit images of resources/ (dark theme) and writes them as PNG.

Only the standard library is used: shapes are rasterised with 4 x 4 supersampling
for smooth edges, and the PNG files are written with zlib and struct.

  scripts/make-widget-images.py [output folder, default resources/]

Images:
  combo_dropdown.png       10 x 6   the combo box's down arrow
  text_button_bg_up.png    200 x 52 text button background, released (2x pixels)
  text_button_bg_down.png  200 x 52 text button background, pressed (2x pixels)
  slider_bg.png            300 x 44 the value slider's track (2x pixels), its ends 16
                                    pixels in from each side, for a border image with
                                    50-pixel end slices
  slider_handle.png        30 x 44  the value slider's knob, centred (2x pixels)
  color_dropper_up.png     36 x 36  the colour chooser's pipette button (2x pixels)
  color_dropper_down.png   36 x 36  the same, pressed: highlighted
  button_palette_add_up.png 30 x 30 the palette's add button: a "+" on a swatch (2x pixels)
  button_layer_visible_up.png   44 x 44 the eye toggle, off: a faint outline (2x pixels)
  button_layer_visible_down.png 44 x 44 the eye toggle, on: an open eye
  button_color_blank.png        52 x 52 a white rounded square; colour swatches tint it,
                                        only its alpha shape matters (2x pixels)
  button_add_color_up.png       52 x 52 a colour list's add button: "+" (2x pixels)
  button_add_color_down.png     52 x 52 the same, pressed
  button_menu_color_up.png      52 x 52 a colour list's menu button: three lines (2x pixels)
  button_menu_color_down.png    52 x 52 the same, pressed
  button_color_selector.png     60 x 60 the ring around the selected swatch, its centre
                                        transparent (2x pixels)
The button backgrounds keep their rounded corners inside 8 pixels, so they can be
used as 8-pixel nine-slice border images.
"""

import os
import struct
import sys
import zlib

SUPERSAMPLE = 4


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples of 0..255."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def coverage(width, height, inside):
    """Fraction 0..1 of each pixel covered by the shape inside(x, y)."""
    n = SUPERSAMPLE
    result = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    if inside(px + (sx + 0.5) / n, py + (sy + 0.5) / n):
                        hits += 1
            row.append(hits / (n * n))
        result.append(row)
    return result


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def over(top, bottom):
    """Straight-alpha 'source over' of two (r, g, b, a) float colours (0..1)."""
    ta, ba = top[3], bottom[3]
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0.0, 0.0, 0.0, 0.0)
    return tuple((top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)) + (a,)


def hex_colour(text, alpha=1.0):
    v = int(text.lstrip("#"), 16)
    return ((v >> 16) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, alpha)


def to_bytes(colour):
    return tuple(int(round(c * 255)) for c in colour)


def button_background(width, height, border, fill_top, fill_bottom):
    """A rounded button: a 2-pixel border ring around a vertical gradient fill."""
    radius = 7.0
    outer = coverage(width, height,
                     lambda x, y: in_rounded_rect(x, y, 0, 0, width, height, radius))
    inner = coverage(width, height,
                     lambda x, y: in_rounded_rect(x, y, 2, 2, width - 2, height - 2, radius - 2))
    pixels = []
    for py in range(height):
        t = py / (height - 1)
        fill = tuple(fill_top[i] + (fill_bottom[i] - fill_top[i]) * t for i in range(3)) + (1.0,)
        row = []
        for px in range(width):
            ring = border[:3] + (outer[py][px],)
            body = fill[:3] + (inner[py][px],)
            row.append(to_bytes(over(body, ring)))
        pixels.append(row)
    return pixels


def down_arrow(width, height, colour):
    """A triangle pointing down, filling the image."""
    def inside(x, y):
        # Apex at the bottom centre, base along the top edge.
        half = (width / 2.0) * (1.0 - y / height)
        return abs(x - width / 2.0) <= half

    cov = coverage(width, height, inside)
    return [[to_bytes(colour[:3] + (cov[y][x],)) for x in range(width)] for y in range(height)]


def in_capsule(x, y, ax, ay, bx, by, radius):
    """Inside the segment a-b widened by radius (round ends)."""
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / float(dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= radius * radius


def layered(width, height, layers):
    """layers: (inside(x, y), colour) pairs, painted first to last."""
    covers = [(coverage(width, height, inside), colour) for inside, colour in layers]
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            result = (0.0, 0.0, 0.0, 0.0)
            for cov, colour in covers:
                result = over(colour[:3] + (colour[3] * cov[py][px],), result)
            row.append(to_bytes(result))
        pixels.append(row)
    return pixels


def slider_track(width, height, margin):
    """A groove between x = margin and width - margin, centred vertically."""
    top, bottom = height / 2.0 - 5, height / 2.0 + 5
    return layered(width, height, [
        (lambda x, y: in_rounded_rect(x, y, margin, top, width - margin, bottom, 5),
         hex_colour("#1e1e1e")),
        (lambda x, y: in_rounded_rect(x, y, margin + 2, top + 2, width - margin - 2,
                                      bottom - 2, 3), hex_colour("#2c2c2c")),
    ])


def slider_knob(width, height):
    """A rounded knob with a light rim, centred in the image."""
    cx = width / 2.0
    return layered(width, height, [
        (lambda x, y: in_rounded_rect(x, y, cx - 11, 4, cx + 11, height - 4, 8),
         hex_colour("#8a8a8a")),
        (lambda x, y: in_rounded_rect(x, y, cx - 9, 6, cx + 9, height - 6, 6),
         hex_colour("#c8c8c8")),
        (lambda x, y: abs(x - cx) <= 1.0 and 14 <= y <= height - 14, hex_colour("#7a7a7a")),
    ])


def pipette(size, colour, background=None):
    """A pipette from the lower left (tip) to the upper right (bulb)."""
    layers = []
    if background:
        layers.append((lambda x, y: in_rounded_rect(x, y, 1, 1, size - 1, size - 1, 6),
                       background))
    layers += [
        (lambda x, y: in_capsule(x, y, 7, 29, 14, 22, 1.6), colour),
        (lambda x, y: in_capsule(x, y, 13, 23, 22, 14, 3.6), colour),
        (lambda x, y: in_capsule(x, y, 19, 11, 25, 17, 2.0), colour),
        (lambda x, y: in_capsule(x, y, 24, 12, 28, 8, 4.5), colour),
    ]
    return layered(size, size, layers)


def palette_add(size):
    """A '+' on a rounded swatch-shaped square."""
    c = size / 2.0
    return layered(size, size, [
        (lambda x, y: in_rounded_rect(x, y, 1, 1, size - 1, size - 1, 5), hex_colour("#6a6a6a")),
        (lambda x, y: in_rounded_rect(x, y, 3, 3, size - 3, size - 3, 3), hex_colour("#454545")),
        (lambda x, y: abs(x - c) <= 2 and abs(y - c) <= 8, hex_colour("#e0e0e0")),
        (lambda x, y: abs(y - c) <= 2 and abs(x - c) <= 8, hex_colour("#e0e0e0")),
    ])


def eye(size, outline, pupil, open_eye):
    """An almond eye across the image; open, with an iris, or as a faint outline."""
    c = size / 2.0
    half_w, half_h = size * 0.40, size * 0.24
    # The two arcs of the almond: circles through both corners of the eye.
    radius = (half_w * half_w + half_h * half_h) / (2 * half_h)

    def almond(x, y, shrink=0.0):
        r = radius - shrink
        return ((x - c) ** 2 + (y - (c + radius - half_h)) ** 2 <= r * r and
                (x - c) ** 2 + (y - (c - radius + half_h)) ** 2 <= r * r)

    layers = [(lambda x, y: almond(x, y), outline),
              (lambda x, y: almond(x, y, 2.5), hex_colour("#303030"))]
    if open_eye:
        layers += [(lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (half_h * 0.95) ** 2, outline),
                   (lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (half_h * 0.45) ** 2, pupil)]
    return layered(size, size, layers)


def swatch_button(size, rim, body, mark):
    """A rounded square button; mark(x, y, c) tells the pixels of its symbol."""
    c = size / 2.0
    return layered(size, size, [
        (lambda x, y: in_rounded_rect(x, y, 1, 1, size - 1, size - 1, 8), rim),
        (lambda x, y: in_rounded_rect(x, y, 3, 3, size - 3, size - 3, 6), body),
        (lambda x, y: mark(x, y, c), hex_colour("#e0e0e0")),
    ])


def plus_mark(x, y, c):
    return (abs(x - c) <= 2.5 and abs(y - c) <= 12) or (abs(y - c) <= 2.5 and abs(x - c) <= 12)


def lines_mark(x, y, c):
    return abs(x - c) <= 12 and any(abs(y - (c + d)) <= 2 for d in (-8, 0, 8))


def selector_ring(size):
    """A light rounded ring 3 pixels wide with a dark inner edge; the centre is clear."""
    return layered(size, size, [
        (lambda x, y: in_rounded_rect(x, y, 0, 0, size, size, 10) and
         not in_rounded_rect(x, y, 4, 4, size - 4, size - 4, 7), hex_colour("#f0f0f0")),
        (lambda x, y: in_rounded_rect(x, y, 3, 3, size - 3, size - 3, 8) and
         not in_rounded_rect(x, y, 4, 4, size - 4, size - 4, 7), hex_colour("#202020")),
    ])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out, exist_ok=True)

    write_png(os.path.join(out, "combo_dropdown.png"), 10, 6,
              down_arrow(10, 6, hex_colour("#d0d0d0")))
    write_png(os.path.join(out, "text_button_bg_up.png"), 200, 52,
              button_background(200, 52, hex_colour("#6a6a6a"),
                                hex_colour("#5e5e5e"), hex_colour("#4e4e4e")))
    write_png(os.path.join(out, "text_button_bg_down.png"), 200, 52,
              button_background(200, 52, hex_colour("#4f9ccc"),
                                hex_colour("#2f6c93"), hex_colour("#3b7fab")))
    write_png(os.path.join(out, "slider_bg.png"), 300, 44, slider_track(300, 44, 16))
    write_png(os.path.join(out, "slider_handle.png"), 30, 44, slider_knob(30, 44))
    write_png(os.path.join(out, "color_dropper_up.png"), 36, 36,
              pipette(36, hex_colour("#d0d0d0")))
    write_png(os.path.join(out, "color_dropper_down.png"), 36, 36,
              pipette(36, hex_colour("#ffffff"), hex_colour("#3b7fab")))
    write_png(os.path.join(out, "button_palette_add_up.png"), 30, 30, palette_add(30))
    write_png(os.path.join(out, "button_layer_visible_up.png"), 44, 44,
              eye(44, hex_colour("#6a6a6a"), hex_colour("#303030"), False))
    write_png(os.path.join(out, "button_layer_visible_down.png"), 44, 44,
              eye(44, hex_colour("#e0e0e0"), hex_colour("#202020"), True))
    write_png(os.path.join(out, "button_color_blank.png"), 52, 52, layered(52, 52, [
        (lambda x, y: in_rounded_rect(x, y, 1, 1, 51, 51, 8), hex_colour("#ffffff"))]))
    write_png(os.path.join(out, "button_add_color_up.png"), 52, 52,
              swatch_button(52, hex_colour("#6a6a6a"), hex_colour("#454545"), plus_mark))
    write_png(os.path.join(out, "button_add_color_down.png"), 52, 52,
              swatch_button(52, hex_colour("#4f9ccc"), hex_colour("#2f6c93"), plus_mark))
    write_png(os.path.join(out, "button_menu_color_up.png"), 52, 52,
              swatch_button(52, hex_colour("#6a6a6a"), hex_colour("#454545"), lines_mark))
    write_png(os.path.join(out, "button_menu_color_down.png"), 52, 52,
              swatch_button(52, hex_colour("#4f9ccc"), hex_colour("#2f6c93"), lines_mark))
    write_png(os.path.join(out, "button_color_selector.png"), 60, 60, selector_ring(60))


if __name__ == "__main__":
    main()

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
  button_layer_visible_up.png   44 x 44 visibility toggle off: a closed eye (2x pixels)
  button_layer_visible_down.png 44 x 44 visibility toggle on: an open eye
  button_layer_collapse_up.png  26 x 26 a collapsed group: arrow pointing right (2x pixels)
  button_layer_collapse_down.png 26 x 26 an expanded group: arrow pointing down
  button_layer_copy_*.png       44 x 44 duplicate: two overlapping sheets (up/down, 2x pixels)
  button_layer_delete_*.png     44 x 44 delete: a bin
  button_layer_add_*.png        44 x 44 new layer: a sheet with a "+"
  button_layer_add_px_*.png     44 x 44 new pixelized layer: a pixel block with a "+"
  button_layer_add_vec_*.png    44 x 44 new vector layer: a curve between two nodes with a "+"
  button_play_*.png             44 x 44 play: a triangle pointing right
  button_settings_*.png         44 x 44 settings: a gear
  layer_editor_layer_bg.png     60 x 40 a layer row's rounded dark tile
The "down" variants of the push buttons sit on the accent colour.
  button_color_blank.png        52 x 52 a white rounded square; colour swatches tint it,
                                        only its alpha shape matters (2x pixels)
  button_add_color_up.png       52 x 52 a colour list's add button: "+" (2x pixels)
  button_add_color_down.png     52 x 52 the same, pressed
  button_menu_color_up.png      52 x 52 a colour list's menu button: three lines (2x pixels)
  button_menu_color_down.png    52 x 52 the same, pressed
  button_color_selector.png     60 x 60 the ring around the selected swatch, its centre
                                        transparent (2x pixels)
  button_<tool>_up.png      60 x 60 the tools panel's buttons, released: a light glyph on a
  button_<tool>_down.png    60 x 60 dark rounded square, and selected: a white glyph on the
                                    accent colour (2x pixels). <tool> is one of pointer, area,
                                    transform, pencil, paint, mask_paint, fill, rectangle,
                                    ellipse, erase, curves, hd_preview, pixel_preview, draw_grids
  button_dropdown_overlay.png 60 x 60 a small triangle in the lower right corner on
                                    transparency, drawn over a button that has pop-ups
  button_paint_color.png    60 x 60 the background-colour swatch: a rounded square in opaque
                                    white on transparency; the panel tints its RGB
  button_checkbox_off.png       64 x 44 an effect's enable box, empty (2x pixels)
  button_checkbox_on.png        64 x 44 the same, ticked
  button_close_x_up.png         44 x 44 an effect's delete button: an "x" (2x pixels)
  button_close_x_down.png       44 x 44 the same, pressed
  button_fx_collapse_up.png     44 x 44 an effect's fold button, folded: arrow right (2x pixels)
  button_fx_collapse_down.png   44 x 44 the same, unfolded: arrow down
  button_keyframe_off.png       44 x 44 an effect's keyframe button: a hollow diamond (2x pixels)
  button_keyframe_on.png        44 x 44 the same, keyed: a filled diamond
  button_fill_icon.png          48 x 48 the fill tool's cursor: the paint bucket in white with
                                        a dark rim, on transparency (2x pixels)
  button_layer_<t>_up.png       60 x 60 the layer panel's toggles in the tool-button look,
  button_layer_<t>_down.png     60 x 60 off and on; <t> is fxchild (effects to children),
                                        mask (mask to parent) or reference (2x pixels)
  new_document_up.png       200 x 200 a welcome button on the empty canvas: a plain rounded
                                    tile for a centred caption (2x pixels)
  new_document_down.png     200 x 200 the same, pressed: on the accent colour
  scroller_handle.png       16 x 16 a scroll bar's handle: a rounded light bar, for a
                                    border image with 6-pixel slices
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


def in_polygon(x, y, points):
    """Even-odd test of (x, y) against the closed polygon of points."""
    inside = False
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[(i + 1) % n]
        if (ay > y) != (by > y):
            cross = ax + (y - ay) * (bx - ax) / (by - ay)
            if x < cross:
                inside = not inside
    return inside


def in_circle(x, y, cx, cy, r):
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_circle_ring(x, y, cx, cy, inner, outer):
    d = (x - cx) ** 2 + (y - cy) ** 2
    return inner * inner <= d <= outer * outer


LIGHT = "#d0d0d0"
DIM = "#7c7c7c"
ACCENT = "#4f9ccc"


def eye(size, is_open):
    """An open eye (lids, iris, pupil) or a closed one (a lid line with lashes)."""
    c = size / 2.0
    if is_open:
        colour = hex_colour(LIGHT)
        # The almond between two circles, minus a slightly smaller almond.
        def almond(x, y, shrink):
            r = 21.0 - shrink
            return in_circle(x, y, c, c + 13.0, r) and in_circle(x, y, c, c - 13.0, r)
        return layered(size, size, [
            (lambda x, y: almond(x, y, 0.0) and not almond(x, y, 2.5), colour),
            (lambda x, y: in_circle_ring(x, y, c, c, 4.0, 6.5), colour),
            (lambda x, y: in_circle(x, y, c, c, 2.5), colour),
        ])
    colour = hex_colour(DIM)
    def lid(x, y):
        # The lower arc of a circle above the centre.
        return in_circle_ring(x, y, c, c - 12.0, 16.5, 19.0) and y > c - 2.0
    def lashes(x, y):
        return (in_capsule(x, y, c, c + 7.0, c, c + 11.0, 1.2) or
                in_capsule(x, y, c - 8.0, c + 5.0, c - 11.0, c + 8.5, 1.2) or
                in_capsule(x, y, c + 8.0, c + 5.0, c + 11.0, c + 8.5, 1.2))
    return layered(size, size, [(lid, colour), (lashes, colour)])


def arrow(size, pointing_down):
    c = size / 2.0
    if pointing_down:
        points = [(c - 7, c - 4), (c + 7, c - 4), (c, c + 5)]
    else:
        points = [(c - 4, c - 7), (c - 4, c + 7), (c + 5, c)]
    return layered(size, size, [(lambda x, y: in_polygon(x, y, points), hex_colour(LIGHT))])


def icon_button(size, down, icon):
    """A push button of the layer bar: a rounded square (accent when down) under an
    icon given as (inside(x, y), colour) layers."""
    back = hex_colour(ACCENT) if down else hex_colour("#454545")
    layers = [(lambda x, y: in_rounded_rect(x, y, 2, 2, size - 2, size - 2, 7), back)]
    return layered(size, size, layers + icon)


def sheet(x0, y0, x1, y1):
    return lambda x, y: in_rounded_rect(x, y, x0, y0, x1, y1, 2.5)


def plus(cx, cy, half, thick):
    return lambda x, y: ((abs(x - cx) <= thick and abs(y - cy) <= half) or
                         (abs(y - cy) <= thick and abs(x - cx) <= half))


def copy_icon():
    light, back = hex_colour(LIGHT), hex_colour("#2a2a2a")
    return [
        (sheet(10, 8, 28, 28), light),
        (sheet(12.5, 10.5, 25.5, 25.5), back),
        (sheet(16, 15, 34, 35), light),
        (sheet(18.5, 17.5, 31.5, 32.5), back),
    ]


def delete_icon():
    light = hex_colour(LIGHT)
    return [
        (lambda x, y: in_rounded_rect(x, y, 11, 12, 33, 15, 1), light),
        (lambda x, y: in_rounded_rect(x, y, 18, 9, 26, 13, 1), light),
        (lambda x, y: in_polygon(x, y, [(13, 17), (31, 17), (29, 35), (15, 35)]) and
         not (abs(x - 19) <= 0.9 or abs(x - 25) <= 0.9) or
         (in_polygon(x, y, [(13, 17), (31, 17), (29, 35), (15, 35)]) and (y < 20 or y > 32)),
         light),
    ]


def add_icon():
    light, back = hex_colour(LIGHT), hex_colour("#2a2a2a")
    return [
        (sheet(11, 9, 33, 35), light),
        (sheet(13.5, 11.5, 30.5, 32.5), back),
        (plus(22, 22, 6.5, 1.5), light),
    ]


def add_px_icon():
    light, mid = hex_colour(LIGHT), hex_colour("#8a8a8a")
    cells = []
    for j in range(3):
        for i in range(3):
            colour = light if (i + j) % 2 == 0 else mid
            x0, y0 = 9 + 6 * i, 9 + 6 * j
            cells.append((lambda x, y, x0=x0, y0=y0: x0 <= x < x0 + 6 and y0 <= y < y0 + 6,
                          colour))
    return cells + [(plus(29, 29, 6.5, 1.5), light)]


def add_vec_icon():
    light = hex_colour(LIGHT)
    def curve(x, y):
        # A quarter ring from the lower left node to the upper right one.
        return in_circle_ring(x, y, 28, 31, 15.5, 17.5) and x <= 28 and y <= 31
    return [
        (curve, light),
        (lambda x, y: abs(x - 12) <= 3 and abs(y - 31) <= 3, light),
        (lambda x, y: abs(x - 28) <= 3 and abs(y - 15) <= 3, light),
        (plus(31, 31, 5.5, 1.5), light),
    ]


def play_icon():
    return [(lambda x, y: in_polygon(x, y, [(15, 11), (15, 33), (33, 22)]), hex_colour(LIGHT))]


def gear_icon():
    import math
    c = 22.0
    def gear(x, y):
        dx, dy = x - c, y - c
        r = math.hypot(dx, dy)
        if r <= 3.5:
            return False
        if r <= 9.5:
            return True
        # Eight teeth out to radius 13.
        angle = math.atan2(dy, dx)
        step = math.pi / 4.0
        nearest = round(angle / step) * step
        across = abs(r * math.sin(angle - nearest))
        return r <= 13.0 and across <= 2.6
    return [(gear, hex_colour(LIGHT))]


def layer_tile(width, height):
    """The row tile: a rounded dark square with a faint rim, corners within 8 pixels."""
    return layered(width, height, [
        (lambda x, y: in_rounded_rect(x, y, 0, 0, width, height, 6), hex_colour("#3a3a3a")),
        (lambda x, y: in_rounded_rect(x, y, 1, 1, width - 1, height - 1, 5),
         hex_colour("#343434")),
    ])


def in_ring(x, y, left, top, right, bottom, radius, width):
    """Inside a rounded rectangle's outline of the given width."""
    return (in_rounded_rect(x, y, left, top, right, bottom, radius) and
            not in_rounded_rect(x, y, left + width, top + width, right - width,
                                bottom - width, max(radius - width, 0)))


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def in_polyline(x, y, points, radius):
    """Inside the open chain of segments through points, widened by radius."""
    for i in range(len(points) - 1):
        (ax, ay), (bx, by) = points[i], points[i + 1]
        if in_capsule(x, y, ax, ay, bx, by, radius):
            return True
    return False


def cubic(p0, p1, p2, p3, steps):
    result = []
    for i in range(steps + 1):
        t = i / float(steps)
        u = 1 - t
        result.append(tuple(u * u * u * p0[k] + 3 * u * u * t * p1[k] + 3 * u * t * t * p2[k] +
                            t * t * t * p3[k] for k in range(2)))
    return result


def tool_glyph(name):
    """The shapes of a tool button's glyph on the 60 x 60 image, as inside(x, y) tests."""
    if name == "pointer":
        arrow = [(20, 13), (20, 44), (27, 37), (32, 48), (37, 46), (32, 35), (42, 35)]
        return [lambda x, y: in_polygon(x, y, arrow)]
    if name == "area":
        def dashed(x, y):
            if not in_ring(x, y, 14, 16, 46, 44, 1, 2.5):
                return False
            along = x if (y < 19 or y > 41) else y
            return int(along // 5) % 2 == 0
        return [dashed]
    if name == "transform":
        return [lambda x, y: in_capsule(x, y, 16, 30, 44, 30, 2),
                lambda x, y: in_capsule(x, y, 30, 16, 30, 44, 2),
                lambda x, y: in_polygon(x, y, [(12, 30), (19, 24), (19, 36)]),
                lambda x, y: in_polygon(x, y, [(48, 30), (41, 24), (41, 36)]),
                lambda x, y: in_polygon(x, y, [(30, 12), (24, 19), (36, 19)]),
                lambda x, y: in_polygon(x, y, [(30, 48), (24, 41), (36, 41)])]
    if name == "pencil":
        body = [(38, 13), (47, 22), (24, 45), (15, 36)]
        tip = [(15, 36), (24, 45), (12, 48)]
        return [lambda x, y: in_polygon(x, y, body), lambda x, y: in_polygon(x, y, tip)]
    if name in ("paint", "mask_paint"):
        shapes = [lambda x, y: in_capsule(x, y, 44, 14, 30, 30, 3.5),
                  lambda x, y: in_polygon(x, y, [(26, 28), (33, 35), (24, 44), (13, 47),
                                                 (16, 37)])]
        if name == "mask_paint":
            shapes.append(lambda x, y: in_ring(x, y, 10, 10, 50, 50, 4, 2))
        return shapes
    if name == "fill":
        bucket = [(14, 28), (30, 12), (46, 28), (30, 44)]
        return [lambda x, y: in_polygon(x, y, bucket) and not in_polygon(
                    x, y, [(19, 28), (30, 17), (41, 28)]),
                lambda x, y: in_ellipse(x, y, 46, 41, 4, 6) or
                in_polygon(x, y, [(46, 32), (42, 40), (50, 40)])]
    if name == "rectangle":
        return [lambda x, y: in_ring(x, y, 14, 18, 46, 42, 2, 3)]
    if name == "ellipse":
        return [lambda x, y: in_ellipse(x, y, 30, 30, 16, 13) and
                not in_ellipse(x, y, 30, 30, 13, 10)]
    if name == "erase":
        block = [(33, 13), (47, 27), (29, 45), (15, 31)]
        return [lambda x, y: in_polygon(x, y, block) and not in_polygon(
                    x, y, [(25, 21), (39, 35), (30, 44), (16, 30)]),
                lambda x, y: in_capsule(x, y, 28, 47, 46, 47, 1.2)]
    if name == "curves":
        path = cubic((13, 42), (20, 10), (40, 50), (47, 18), 48)
        return [lambda x, y: in_polyline(x, y, path, 2),
                lambda x, y: in_rounded_rect(x, y, 9, 38, 17, 46, 1),
                lambda x, y: in_rounded_rect(x, y, 43, 14, 51, 22, 1)]
    if name == "hd_preview":
        return [lambda x, y: in_ellipse(x, y, 30, 30, 15, 15)]
    if name == "pixel_preview":
        def blocky(x, y):
            bx, by = int(x // 6) * 6 + 3, int(y // 6) * 6 + 3
            return in_ellipse(bx, by, 30, 30, 16, 16)
        return [blocky]
    if name == "draw_grids":
        def grid(x, y):
            if not (14 <= x <= 46 and 14 <= y <= 46):
                return False
            return min(abs(x - v) for v in (15, 23, 30, 37, 45)) <= 1.1 or \
                min(abs(y - v) for v in (15, 23, 30, 37, 45)) <= 1.1
        return [grid]
    raise ValueError(name)


TOOL_BUTTONS = ["pointer", "area", "transform", "pencil", "paint", "mask_paint", "fill",
                "rectangle", "ellipse", "erase", "curves", "hd_preview", "pixel_preview",
                "draw_grids"]


def tool_button(name, down, shapes=None):
    """The tools panel's button look; shapes (inside(x, y) tests) default to the tool's glyph."""
    size = 60
    background = hex_colour("#3b7fab") if down else hex_colour("#3a3a3a")
    glyph = hex_colour("#ffffff") if down else hex_colour("#c8c8c8")
    layers = [(lambda x, y: in_rounded_rect(x, y, 2, 2, size - 2, size - 2, 9), background)]
    layers += [(inside, glyph) for inside in (shapes if shapes is not None else tool_glyph(name))]
    return layered(size, size, layers)


def layer_toggle_glyph(name):
    """The glyphs of the layer panel's three toggles on the 60 x 60 image."""
    if name == "fxchild":  # a parent bar with a child hanging below it
        return [lambda x, y: in_rounded_rect(x, y, 12, 12, 48, 24, 3),
                lambda x, y: in_polyline(x, y, [(19, 24), (19, 41), (27, 41)], 2),
                lambda x, y: in_rounded_rect(x, y, 27, 35, 48, 47, 3)]
    if name == "mask":  # a frame with a disc cut to it
        return [lambda x, y: in_ring(x, y, 12, 12, 48, 48, 5, 3),
                lambda x, y: in_ellipse(x, y, 30, 30, 11, 11)]
    # reference: a picture frame with a mountain
    return [lambda x, y: in_ring(x, y, 11, 15, 49, 45, 3, 3),
            lambda x, y: in_polygon(x, y, [(16, 41), (27, 26), (34, 35), (38, 30), (45, 41)]),
            lambda x, y: in_ellipse(x, y, 40, 22, 3, 3)]


def dropdown_overlay(size):
    return layered(size, size, [
        (lambda x, y: in_polygon(x, y, [(size - 6, size - 16), (size - 6, size - 6),
                                        (size - 16, size - 6)]), hex_colour("#ffffff")),
    ])


def color_swatch(size):
    return layered(size, size, [
        (lambda x, y: in_rounded_rect(x, y, 8, 8, size - 8, size - 8, 7), hex_colour("#ffffff")),
    ])
def checkbox(width, height, ticked):
    """A rounded box centred in the image, with a tick when ticked."""
    side = 28
    left, top = (width - side) / 2.0, (height - side) / 2.0
    layers = [
        (lambda x, y: in_rounded_rect(x, y, left, top, left + side, top + side, 6),
         hex_colour("#8a8a8a")),
        (lambda x, y: in_rounded_rect(x, y, left + 3, top + 3, left + side - 3, top + side - 3, 4),
         hex_colour("#4f9ccc") if ticked else hex_colour("#2a2a2a")),
    ]
    if ticked:
        layers += [
            (lambda x, y: in_capsule(x, y, left + 7, top + 14, left + 12, top + 20, 2.2),
             hex_colour("#ffffff")),
            (lambda x, y: in_capsule(x, y, left + 12, top + 20, left + 21, top + 8, 2.2),
             hex_colour("#ffffff")),
        ]
    return layered(width, height, layers)


def cross(size, colour):
    """An "x" of two round-ended strokes."""
    a, b = size * 0.3, size * 0.7
    return layered(size, size, [
        (lambda x, y: in_capsule(x, y, a, a, b, b, 2.2), colour),
        (lambda x, y: in_capsule(x, y, a, b, b, a, 2.2), colour),
    ])


def collapse_arrow(size, colour, pointing_down):
    """A solid triangle pointing right, or down."""
    c = size / 2.0
    half = size * 0.22

    def inside(x, y):
        if pointing_down:
            x, y = y, x
        # Right-pointing: base at c - half, apex at c + half.
        if x < c - half or x > c + half:
            return False
        return abs(y - c) <= half * (1 - (x - (c - half)) / (2 * half)) * 1.2

    return layered(size, size, [(inside, colour)])


def fill_cursor(size):
    """The fill glyph scaled from the tool buttons' 60 x 60 grid, white over a dark rim."""
    scale = 60.0 / size
    glyph = tool_glyph("fill")

    def inside(x, y):
        return any(shape(x * scale, y * scale) for shape in glyph)

    def rim(x, y):
        return any(inside(x + dx, y + dy) for dx in (-2, 0, 2) for dy in (-2, 0, 2))

    return layered(size, size, [(rim, hex_colour("#202020")), (inside, hex_colour("#ffffff"))])


def diamond(size, filled):
    """A filled diamond, or its outline 4 pixels wide with a clear centre."""
    c = size / 2.0
    r = size * 0.3
    colour = hex_colour("#d0d0d0")
    outer = coverage(size, size, lambda x, y: abs(x - c) + abs(y - c) <= r)
    inner = coverage(size, size, lambda x, y: not filled and abs(x - c) + abs(y - c) <= r - 4)
    return [[to_bytes(colour[:3] + (max(0.0, outer[y][x] - inner[y][x]),))
             for x in range(size)] for y in range(size)]


def welcome_tile(size, down):
    """A large rounded tile, plain, so that the caption drawn over it reads clearly."""
    border = hex_colour("#4f9ccc") if down else hex_colour("#5a5a5a")
    top = hex_colour("#2f6c93") if down else hex_colour("#3a3a3a")
    bottom = hex_colour("#3b7fab") if down else hex_colour("#333333")
    return button_background(size, size, border, top, bottom)


def scroller_handle(size):
    """A light rounded bar filling the image but a 2-pixel clear margin."""
    return layered(size, size, [
        (lambda x, y: in_rounded_rect(x, y, 2, 2, size - 2, size - 2, 4), hex_colour("#6a6a6a"))])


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
    write_png(os.path.join(out, "button_layer_visible_up.png"), 44, 44, eye(44, False))
    write_png(os.path.join(out, "button_layer_visible_down.png"), 44, 44, eye(44, True))
    write_png(os.path.join(out, "button_layer_collapse_up.png"), 26, 26, arrow(26, False))
    write_png(os.path.join(out, "button_layer_collapse_down.png"), 26, 26, arrow(26, True))
    icons = [("layer_copy", copy_icon()), ("layer_delete", delete_icon()),
             ("layer_add", add_icon()), ("layer_add_px", add_px_icon()),
             ("layer_add_vec", add_vec_icon()), ("play", play_icon()),
             ("settings", gear_icon())]
    for name, icon in icons:
        for state in ("up", "down"):
            write_png(os.path.join(out, "button_%s_%s.png" % (name, state)), 44, 44,
                      icon_button(44, state == "down", icon))
    write_png(os.path.join(out, "layer_editor_layer_bg.png"), 60, 40, layer_tile(60, 40))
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
    for name in TOOL_BUTTONS:
        for state, down in (("up", False), ("down", True)):
            write_png(os.path.join(out, "button_%s_%s.png" % (name, state)), 60, 60,
                      tool_button(name, down))
    for name in ("fxchild", "mask", "reference"):
        for state, down in (("up", False), ("down", True)):
            write_png(os.path.join(out, "button_layer_%s_%s.png" % (name, state)), 60, 60,
                      tool_button(name, down, layer_toggle_glyph(name)))
    write_png(os.path.join(out, "button_dropdown_overlay.png"), 60, 60, dropdown_overlay(60))
    write_png(os.path.join(out, "button_paint_color.png"), 60, 60, color_swatch(60))
    write_png(os.path.join(out, "button_checkbox_off.png"), 64, 44, checkbox(64, 44, False))
    write_png(os.path.join(out, "button_checkbox_on.png"), 64, 44, checkbox(64, 44, True))
    write_png(os.path.join(out, "button_close_x_up.png"), 44, 44, cross(44, hex_colour("#a0a0a0")))
    write_png(os.path.join(out, "button_close_x_down.png"), 44, 44, cross(44, hex_colour("#4f9ccc")))
    write_png(os.path.join(out, "button_fx_collapse_up.png"), 44, 44,
              collapse_arrow(44, hex_colour("#c0c0c0"), False))
    write_png(os.path.join(out, "button_fx_collapse_down.png"), 44, 44,
              collapse_arrow(44, hex_colour("#c0c0c0"), True))
    write_png(os.path.join(out, "button_keyframe_off.png"), 44, 44, diamond(44, False))
    write_png(os.path.join(out, "button_keyframe_on.png"), 44, 44, diamond(44, True))
    write_png(os.path.join(out, "button_fill_icon.png"), 48, 48, fill_cursor(48))
    write_png(os.path.join(out, "new_document_up.png"), 200, 200, welcome_tile(200, False))
    write_png(os.path.join(out, "new_document_down.png"), 200, 200, welcome_tile(200, True))
    write_png(os.path.join(out, "scroller_handle.png"), 16, 16, scroller_handle(16))


if __name__ == "__main__":
    main()

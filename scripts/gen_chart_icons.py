#!/usr/bin/env python3
"""Writes the chart engine's toolbar and drawing-tool icons (our own simple artwork) as 24 x 24 RGBA
PNG files into src/chart/engine/render/icons/<name>.png, one per name of the icon table.

Each icon is a few strokes on a transparent ground: a motif chosen by the name's family (lines,
channels, Fibonacci tools, shapes, patterns, ...) and varied by the rest of the name, in the light grey
of the chart toolbar with one accent colour. Run it again after changing the names; the output is the
same for the same names.

Usage: gen_chart_icons.py [OUTPUT_DIR]
"""

import math
import os
import struct
import sys
import zlib

NAMES = """arrow arrow_mark_down arrow_mark_up arrow_marker at_power at_power_warmup at_settings brush
brush_highlighter callout channel_disjoint channel_flat channel_parallel channel_regression chart_candle
chart_line chart_renko comment content_idea content_image content_post cursor_arrow cursor_cross
cursor_demonstration cursor_dot cursor_eraser cursor_magic cycle_lines cycle_sine cycle_time draw_pen
elliott_correction elliott_double_combo elliott_impulse elliott_triangle elliott_triple_combo fib_channel
fib_circles fib_pitchfan fib_retracement fib_speed_resist_arcs fib_speed_resist_fan fib_spiral
fib_time_zone fib_trend_extension fib_trend_time fib_wedge flag forecast_bars_pattern forecast_ghost_feed
forecast_long forecast_position forecast_sector forecast_short formula gann_box gann_fan gann_square
gann_square_fixed label_contract label_fee label_margin line_cross line_extended line_horizontal
line_horizontal_ray line_info line_ray line_trend line_trend_angle line_vertical measure_date
measure_date_price measure_price multileg new_add note pattern_abcd pattern_cypher
pattern_head_shoulders pattern_three_drives pattern_triangle pattern_xabcd pin pitchfork
pitchfork_inside pitchfork_modified_schiff pitchfork_schiff price_label price_note shape_arc shape_circle
shape_curve shape_double_curve shape_ellipse shape_path shape_polyline shape_rectangle
shape_rotated_rectangle shape_triangle signpost strategy_st strategy_st_active strategy_st_closed
strategy_st_stop table text tool_drawing_lock tool_eye tool_hide tool_lock tool_magnet tool_more
tool_ruler tool_trash tool_zoom volume_anchored_profile volume_anchored_vwap
volume_fixed_range_profile""".split()

SIZE = 24
GREY = (208, 212, 220, 255)
ACCENTS = [(0, 120, 212, 255), (255, 165, 0, 255), (53, 172, 53, 255), (255, 50, 50, 255),
           (102, 153, 255, 255), (0, 200, 200, 255)]


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def line(self, x0, y0, x1, y1, c):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            t = i / n
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, c)

    def poly(self, pts, c, closed=False):
        for a, b in zip(pts, pts[1:] + (pts[:1] if closed else [])):
            self.line(a[0], a[1], b[0], b[1], c)

    def circle(self, cx, cy, r, c, start=0.0, sweep=360.0):
        steps = max(12, int(r * 8))
        pts = [(cx + r * math.cos(math.radians(start + sweep * i / steps)),
                cy + r * math.sin(math.radians(start + sweep * i / steps))) for i in range(steps + 1)]
        self.poly(pts, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)

    def png(self):
        raw = b''.join(b'\0' + b''.join(struct.pack('4B', *p) for p in row) for row in self.px)

        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

        header = struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0)
        return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def seed(name):
    h = 2166136261
    for ch in name.encode():
        h = ((h ^ ch) * 16777619) & 0xffffffff
    return h


def draw(name):
    c = Canvas()
    h = seed(name)
    accent = ACCENTS[h % len(ACCENTS)]
    family = name.split('_')[0]
    v = (h >> 8) % 5  # variation within the family
    if family == 'line':
        c.line(3, 20 - v, 21, 4 + v, GREY)
        c.fill(2, 19 - v, 4, 21 - v, accent)
        c.fill(20, 3 + v, 22, 5 + v, accent)
    elif family in ('channel', 'pitchfork'):
        for k in range(3):
            c.line(3, 14 + 4 * k - 4 * v // 2, 21, 4 + 4 * k, GREY if k != 1 else accent)
    elif family in ('fib', 'gann'):
        for k in range(4 + v % 2):
            y = 4 + k * (16 // (4 + v % 2))
            c.line(3, y, 21, y, accent if k % 2 else GREY)
        c.line(3, 20, 21, 3, GREY)
    elif family in ('shape', 'cycle'):
        if 'circle' in name or 'ellipse' in name or 'arc' in name or 'sine' in name:
            c.circle(12, 12, 8 - v % 3, GREY, 0, 360 if 'arc' not in name else 180)
        else:
            sides = 3 + v
            pts = [(12 + 9 * math.cos(math.radians(90 + 360 * i / sides)),
                    12 - 9 * math.sin(math.radians(90 + 360 * i / sides))) for i in range(sides)]
            c.poly(pts, GREY, closed=True)
        c.fill(11, 11, 13, 13, accent)
    elif family in ('pattern', 'elliott', 'forecast'):
        pts = [(3, 18), (7, 6 + v), (11, 15), (15, 5), (19, 14 - v), (21, 8)]
        c.poly(pts, GREY)
        for p in pts[1:-1]:
            c.fill(int(p[0]) - 1, int(p[1]) - 1, int(p[0]) + 1, int(p[1]) + 1, accent)
    elif family in ('chart', 'volume', 'measure'):
        for k in range(4):
            x = 4 + 5 * k
            top = 5 + ((h >> (k * 3)) % 9)
            c.line(x, top - 2, x, 21, GREY)
            c.fill(x - 1, top, x + 1, min(21, top + 6), accent if k % 2 else GREY)
    elif family in ('tool', 'cursor'):
        c.circle(10, 10, 6, GREY)
        c.line(14, 14, 20, 20, accent)
        c.line(10 - v, 10, 10 + v, 10, GREY)
    else:
        c.poly([(4, 4), (20, 4), (20, 16), (12, 16), (8, 20), (8, 16), (4, 16)], GREY, closed=True)
        for k in range(1 + v % 3):
            c.line(7, 7 + 3 * k, 17, 7 + 3 * k, accent)
    return c.png()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'src', 'chart', 'engine', 'render', 'icons')
    assert len(NAMES) == 119 and NAMES == sorted(NAMES), 'the icon table is 119 names in order'
    os.makedirs(out, exist_ok=True)
    for name in NAMES:
        with open(os.path.join(out, name + '.png'), 'wb') as f:
            f.write(draw(name))


if __name__ == '__main__':
    main()

#!/usr/bin/env python3
"""Draws the program's own tool images and icons as PNG files (no imaging library needed).

Writes src/chart/engine/draw/images/<name>.png (24 x 24, the named images of menus and chart tools)
and src/chart/engine/draw/icons/<id>.png (the small icons, 24 x 24 or 16 x 16, and their 96 x 96
variants). Each picture is a few strokes and fills in a light grey with one accent colour, drawn at
four times the size and averaged down. Run it again after changing a drawing; the PNGs are kept in
the repository.

Usage: draw_icons.py [ROOT]
"""

import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling factor

GREY = (214, 218, 226)
ACCENT = (0, 165, 255)
RED = (255, 50, 50)
GREEN = (53, 172, 53)
GOLD = (255, 200, 50)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.n = size * SS
        self.px = [[(0, 0, 0, 0)] * self.n for _ in range(self.n)]

    # Coordinates are in a 24-unit box whatever the size.
    def s(self, v):
        return v * self.n / 24.0

    def put(self, x, y, c):
        if 0 <= x < self.n and 0 <= y < self.n:
            self.px[y][x] = (c[0], c[1], c[2], 255)

    def disc(self, cx, cy, r, c):
        cx, cy, r = self.s(cx), self.s(cy), self.s(r)
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, w=1.6):
        ax, ay, bx, by, hw = self.s(x0), self.s(y0), self.s(x1), self.s(y1), self.s(w) / 2
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy
        for y in range(int(min(ay, by) - hw) - 1, int(max(ay, by) + hw) + 2):
            for x in range(int(min(ax, bx) - hw) - 1, int(max(ax, bx) + hw) + 2):
                px, py = x + 0.5, y + 0.5
                t = 0 if ll == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / ll))
                qx, qy = ax + t * dx, ay + t * dy
                if (px - qx) ** 2 + (py - qy) ** 2 <= hw * hw:
                    self.put(x, y, c)

    def poly(self, pts, c, w=1.6, closed=False):
        seq = pts + [pts[0]] if closed else pts
        for a, b in zip(seq, seq[1:]):
            self.line(a[0], a[1], b[0], b[1], c, w)

    def fill_poly(self, pts, c):
        sp = [(self.s(x), self.s(y)) for x, y in pts]
        ys = [p[1] for p in sp]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for (x0, y0), (x1, y1) in zip(sp, sp[1:] + sp[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(int(a + 0.5), int(b + 0.5)):
                    self.put(x, y, c)

    def rect(self, l, t, r, b, c, w=1.6):
        self.poly([(l, t), (r, t), (r, b), (l, b)], c, w, True)

    def fill_rect(self, l, t, r, b, c):
        self.fill_poly([(l, t), (r, t), (r, b), (l, b)], c)

    def circle(self, cx, cy, r, c, w=1.6, a0=0, a1=360, steps=48):
        pts = [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
                cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
        self.poly(pts, c, w)

    def png(self):
        rows = []
        for y in range(self.size):
            row = bytearray([0])
            for x in range(self.size):
                acc = [0, 0, 0, 0]
                for sy in range(SS):
                    for sx in range(SS):
                        p = self.px[y * SS + sy][x * SS + sx]
                        a = p[3]
                        acc[0] += p[0] * a
                        acc[1] += p[1] * a
                        acc[2] += p[2] * a
                        acc[3] += a
                if acc[3] == 0:
                    row += bytes(4)
                else:
                    row += bytes([acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], acc[3] // (SS * SS)])
            rows.append(bytes(row))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        head = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
                chunk(b"IEND", b""))


def dots(c, pts, colour=ACCENT, r=1.8):
    for x, y in pts:
        c.disc(x, y, r, colour)


def draw_named(c, name):
    g, a = GREY, ACCENT
    parts = name.split("_")
    kind = parts[0]
    if name.startswith("line_"):
        if "horizontal" in name:
            c.line(3 if "ray" not in name else 6, 12, 21, 12, g)
            dots(c, [(6, 12)] if "ray" in name else [(12, 12)])
        elif "vertical" in name:
            c.line(12, 3, 12, 21, g)
            dots(c, [(12, 12)])
        elif "cross" in name:
            c.line(3, 12, 21, 12, g)
            c.line(12, 3, 12, 21, g)
            dots(c, [(12, 12)])
        else:
            c.line(4, 19, 20, 5, g)
            dots(c, [(7, 16), (17, 8)] if "ray" not in name else [(7, 16)])
            if "angle" in name:
                c.circle(7, 16, 7, a, 1.2, -40, 0)
                c.line(7, 16, 20, 16, g, 1.2)
            if "info" in name:
                c.fill_rect(14, 15, 21, 21, a)
    elif kind == "channel":
        off = 3 if "flat" in name else 0
        c.line(3, 15 - off, 21, 7 + off * 0, g)
        c.line(3, 21 - off, 21, 13 if "disjoint" not in name else 17, g)
        if "regression" in name:
            c.line(3, 18, 21, 10, a, 1.2)
        dots(c, [(3, 15 - off), (21, 7)])
    elif kind == "fib" or kind == "gann":
        if "circles" in name or "arcs" in name or "spiral" in name:
            for r in (4, 7, 10):
                c.circle(4 if "arcs" in name else 12, 20 if "arcs" in name else 12, r, g, 1.2,
                         *((-90, 0) if "arcs" in name else (0, 360 if "spiral" not in name else 270)))
        elif "fan" in name:
            for k in (4, 9, 14, 19):
                c.line(3, 21, 21, 21 - k, g, 1.2)
        elif "time" in name:
            for x in (4, 8, 13, 20):
                c.line(x, 3, x, 21, g, 1.2)
        elif "square" in name or "box" in name:
            c.rect(4, 4, 20, 20, g)
            c.line(4, 20, 20, 4, g, 1.2)
            if "box" not in name:
                c.line(4, 4, 20, 20, g, 1.2)
        else:
            for y in (4, 9, 13, 17, 20):
                c.line(3, y, 21, y, g, 1.2)
        dots(c, [(4, 20), (20, 4)], GOLD if kind == "gann" else a, 1.6)
    elif kind == "pitchfork":
        c.line(3, 12, 21, 12, a, 1.4)
        c.line(8, 5, 21, 5 if "schiff" not in name else 7, g)
        c.line(8, 19, 21, 19 if "schiff" not in name else 17, g)
        c.line(8, 5, 8, 19, g)
        dots(c, [(3, 12), (8, 5), (8, 19)])
    elif kind == "elliott" or kind == "pattern":
        pts = {"impulse": [(2, 20), (6, 12), (9, 15), (15, 5), (18, 10), (22, 3)],
               "correction": [(3, 5), (10, 16), (14, 10), (21, 20)],
               "triangle": [(2, 4), (7, 18), (12, 7), (16, 15), (21, 10)],
               "head": [(2, 18), (6, 10), (9, 15), (12, 4), (15, 15), (18, 10), (22, 18)]}
        key = next((k for k in pts if k in name), None)
        p = pts[key] if key else [(2, 19), (6, 6), (11, 14), (15, 4), (21, 16)]
        c.poly(p, g)
        dots(c, p, a, 1.4)
    elif kind == "forecast":
        if name in ("forecast_long", "forecast_short"):
            up = name.endswith("long")
            c.fill_rect(4, 4, 20, 12, GREEN if up else RED)
            c.fill_rect(4, 12, 20, 20, RED if up else GREEN)
        else:
            c.poly([(3, 18), (8, 12), (12, 14)], g)
            c.poly([(12, 14), (16, 8), (21, 6)], a, 1.4)
            c.rect(12, 4, 21, 20, g, 1.0)
    elif kind == "shape":
        if "circle" in name or "ellipse" in name:
            c.circle(12, 12, 8 if "circle" in name else 9, g) if "circle" in name else \
                c.poly([(12 + 9 * math.cos(t / 24 * 2 * math.pi), 12 + 5.5 * math.sin(t / 24 * 2 * math.pi))
                        for t in range(25)], g)
        elif "rotated" in name:
            c.poly([(12, 3), (21, 12), (12, 21), (3, 12)], g, closed=True)
        elif "rectangle" in name:
            c.rect(4, 6, 20, 18, g)
        elif "triangle" in name:
            c.poly([(12, 4), (21, 20), (3, 20)], g, closed=True)
        elif "arc" in name:
            c.circle(12, 16, 8, g, 1.6, 180, 360)
        elif "curve" in name:
            c.poly([(3 + i, 14 - 8 * math.sin(i / 18 * math.pi)) for i in range(19)], g)
            if "double" in name:
                c.poly([(3 + i, 18 - 5 * math.sin(i / 9 * math.pi)) for i in range(19)], a, 1.2)
        else:
            p = [(3, 18), (8, 6), (14, 15), (21, 5)]
            c.poly(p, g)
            dots(c, p, a, 1.4)
        dots(c, [(4, 6), (20, 18)] if "rectangle" in name else [], a, 1.4)
    elif kind == "cursor":
        if "cross" in name:
            c.line(12, 3, 12, 21, g)
            c.line(3, 12, 21, 12, g)
        elif "dot" in name:
            c.disc(12, 12, 3, g)
        elif "eraser" in name:
            c.fill_poly([(5, 15), (13, 7), (19, 13), (11, 21)], g)
            c.fill_poly([(5, 15), (9, 11), (15, 17), (11, 21)], a)
        else:
            c.fill_poly([(6, 3), (6, 19), (10, 15), (13, 21), (15, 20), (12, 14), (18, 14)], g)
            if "magic" in name or "demonstration" in name:
                dots(c, [(19, 5)], GOLD, 2.2)
    elif kind == "tool":
        sub = parts[1]
        if sub in ("lock", "drawing"):
            c.rect(6, 11, 18, 20, g)
            c.circle(12, 11, 4, g, 1.6, 180, 360)
            dots(c, [(12, 15.5)], a, 1.4)
            if sub == "drawing":
                c.line(15, 3, 21, 9, a, 1.6)
        elif sub in ("eye", "hide"):
            c.poly([(2, 12), (7, 7), (12, 6), (17, 7), (22, 12), (17, 17), (12, 18), (7, 17)], g, closed=True)
            c.disc(12, 12, 3, a)
            if sub == "hide":
                c.line(4, 20, 20, 4, RED, 1.8)
        elif sub == "magnet":
            c.circle(12, 11, 7, g, 3.0, 180, 360)
            c.line(5, 11, 5, 18, g, 3.0)
            c.line(19, 11, 19, 18, g, 3.0)
            c.fill_rect(3.5, 17, 6.5, 20, RED)
            c.fill_rect(17.5, 17, 20.5, 20, a)
        elif sub == "more":
            dots(c, [(6, 12), (12, 12), (18, 12)], g, 2)
        elif sub == "ruler":
            c.poly([(3, 16), (16, 3), (21, 8), (8, 21)], g, closed=True)
            for k in range(3):
                c.line(7 + k * 3, 12 - k * 3, 9 + k * 3, 14 - k * 3, a, 1.2)
        elif sub == "trash":
            c.rect(7, 8, 17, 21, g)
            c.line(5, 6, 19, 6, g)
            c.line(10, 3, 14, 3, g)
            c.line(10, 11, 10, 18, a, 1.2)
            c.line(14, 11, 14, 18, a, 1.2)
        else:  # zoom
            c.circle(10, 10, 6, g)
            c.line(14.5, 14.5, 21, 21, g, 2.4)
            c.line(7, 10, 13, 10, a, 1.4)
            c.line(10, 7, 10, 13, a, 1.4)
    elif kind == "volume":
        for i, w in enumerate((6, 10, 14, 9, 5)):
            c.fill_rect(3, 4 + i * 3.4, 3 + w, 6.6 + i * 3.4, a if i == 2 else g)
        if "vwap" in name:
            c.poly([(3, 20), (9, 15), (14, 16), (21, 9)], GOLD, 1.4)
        c.line(20, 3, 20, 21, g, 1.2)
    elif kind == "chart":
        if "candle" in name:
            for x, t, b, col in ((6, 8, 16, RED), (12, 5, 13, GREEN), (18, 9, 18, RED)):
                c.line(x, t - 3, x, b + 3, col, 1.2)
                c.fill_rect(x - 2, t, x + 2, b, col)
        elif "renko" in name:
            for i in range(4):
                c.fill_rect(3 + i * 4.5, 16 - i * 4, 7 + i * 4.5, 20 - i * 4, GREEN if i != 2 else RED)
        else:
            c.poly([(3, 18), (8, 10), (13, 14), (21, 5)], a)
    elif kind == "strategy":
        colour = {"strategy_st": g, "strategy_st_active": GREEN, "strategy_st_closed": (128, 128, 128),
                  "strategy_st_stop": RED}[name]
        c.circle(12, 12, 8, colour, 2.0)
        c.poly([(15, 8), (10, 8), (9, 11), (15, 13), (14, 16), (9, 16)], colour, 1.6)
    elif kind == "at":
        if "settings" in name:
            c.circle(12, 12, 6, g, 2.4)
            for k in range(8):
                t = k * math.pi / 4
                c.line(12 + 6 * math.cos(t), 12 + 6 * math.sin(t), 12 + 9 * math.cos(t), 12 + 9 * math.sin(t), g, 2.4)
        else:
            c.circle(12, 13, 7, GREEN if "warmup" not in name else GOLD, 2.0, -60, 240)
            c.line(12, 3, 12, 12, g, 2.0)
    elif kind == "label":
        c.fill_poly([(3, 12), (8, 6), (21, 6), (21, 18), (8, 18)], g)
        letter = {"contract": a, "fee": GOLD, "margin": GREEN}[parts[1]]
        dots(c, [(8, 12)], letter, 2.0)
    elif kind in ("price", "callout", "comment", "note", "signpost", "flag", "pin", "text", "table",
                  "content", "formula", "multileg", "new", "brush", "draw", "arrow", "measure", "cycle"):
        if kind == "arrow" and "mark" in name:
            up = name.endswith("up")
            c.fill_poly([(12, 4), (19, 13), (5, 13)] if up else [(12, 20), (19, 11), (5, 11)], GREEN if up else RED)
            c.fill_rect(9, 13 if up else 4, 15, 20 if up else 11, GREEN if up else RED)
        elif kind == "arrow":
            c.line(4, 20, 19, 5, g, 1.8)
            c.fill_poly([(20, 4), (12, 6), (18, 12)], a if "marker" in name else g)
        elif kind == "price":
            c.fill_poly([(3, 12), (8, 7), (21, 7), (21, 17), (8, 17)], a if "label" in name else g)
            c.line(10, 12, 18, 12, (40, 40, 40), 1.4)
        elif kind in ("callout", "comment", "note"):
            c.poly([(3, 4), (21, 4), (21, 15), (10, 15), (6, 20), (6, 15), (3, 15)], g, closed=True)
            c.line(7, 8, 17, 8, a, 1.2)
            c.line(7, 11, 14, 11, a, 1.2)
        elif kind in ("signpost", "flag", "pin"):
            c.line(7, 3, 7, 21, g, 1.8)
            c.fill_poly([(7, 4), (19, 7), (7, 11)] if kind != "pin" else [(7, 4), (15, 4), (15, 10), (7, 10)], a)
            if kind == "pin":
                c.disc(11, 7, 4.5, RED)
        elif kind == "text":
            c.line(5, 5, 19, 5, g, 2.4)
            c.line(12, 5, 12, 20, g, 2.4)
        elif kind == "table":
            c.rect(3, 5, 21, 19, g)
            c.line(3, 10, 21, 10, g, 1.2)
            c.line(3, 14.5, 21, 14.5, g, 1.2)
            c.line(10, 5, 10, 19, g, 1.2)
        elif kind == "content":
            c.rect(4, 4, 20, 20, g)
            if parts[1] == "image":
                c.fill_poly([(5, 19), (10, 12), (14, 16), (16, 13), (19, 19)], a)
            elif parts[1] == "idea":
                c.circle(12, 10, 4, GOLD, 1.6)
                c.line(10, 16, 14, 16, GOLD, 1.6)
            else:
                for y in (8, 12, 16):
                    c.line(7, y, 17, y, a, 1.2)
        elif kind == "formula":
            c.poly([(16, 4), (12, 4), (10, 20), (6, 20)], g, 1.8)
            c.line(8, 11, 15, 11, g, 1.6)
            c.line(14, 14, 20, 20, a, 1.6)
            c.line(20, 14, 14, 20, a, 1.6)
        elif kind == "multileg":
            c.poly([(3, 16), (9, 9), (14, 13), (21, 6)], RED)
            c.poly([(3, 8), (9, 15), (14, 11), (21, 18)], GREEN)
        elif kind == "new":
            c.circle(12, 12, 8, g)
            c.line(12, 7, 12, 17, a, 2.0)
            c.line(7, 12, 17, 12, a, 2.0)
        elif kind in ("brush", "draw"):
            c.line(6, 18, 19, 5, g, 3.0 if "highlighter" in name else 1.8)
            c.fill_poly([(4, 20), (5, 16), (8, 19)], a)
        elif kind == "measure":
            c.line(4, 20, 20, 20, g, 1.2) if "date" in name else None
            c.line(4, 4, 4, 20, g, 1.2) if "price" in name else None
            c.rect(6, 6, 18, 18, a, 1.2)
            c.line(12, 8, 12, 16, a, 1.4) if "price" in name else c.line(8, 12, 16, 12, a, 1.4)
        else:  # cycle
            if "sine" in name:
                c.poly([(2 + i, 12 - 7 * math.sin(i / 20 * 2 * math.pi)) for i in range(21)], g)
            else:
                for x in (4, 10, 16, 22):
                    c.line(x, 4, x, 20, g, 1.2)
                c.circle(7, 20, 3, a, 1.2, 180, 360)
                c.circle(13, 20, 3, a, 1.2, 180, 360)
    elif kind == "radio":
        c.circle(12, 12, 9, g, 2.0)
        if name.endswith("on"):
            c.disc(12, 12, 5, a)
    elif kind == "check":
        if name.endswith("on"):
            c.fill_rect(2.5, 2.5, 21.5, 21.5, a)
            c.poly([(6.5, 12), (10.5, 16.5), (17.5, 7.5)], (255, 255, 255), 3.2)
        else:
            c.rect(3.5, 3.5, 20.5, 20.5, g, 2.0)
    elif kind == "bin":
        c.rect(6, 8, 18, 21.5, g, 2.2)
        c.line(3.5, 5.5, 20.5, 5.5, g, 2.2)
        c.line(9.5, 2.5, 14.5, 2.5, g, 2.2)
        c.line(10, 11, 10, 18.5, a, 1.8)
        c.line(14, 11, 14, 18.5, a, 1.8)
    elif kind == "pencil":
        c.line(5.5, 18.5, 17, 7, g, 4.2)
        c.fill_poly([(2.5, 21.5), (3.8, 16.2), (7.8, 20.2)], a)
        c.line(17.5, 6.5, 19.5, 4.5, a, 4.2)
    elif kind == "status":
        if name.endswith("ok"):
            c.poly([(5, 12.5), (10, 17.5), (19, 7)], GREEN, 3.0)
        else:
            c.line(6, 6, 18, 18, RED, 3.0)
            c.line(18, 6, 6, 18, RED, 3.0)
    elif kind == "refresh":
        c.circle(12, 12, 7, g, 2.0, -60, 230)
        c.fill_poly([(15.5, 1.5), (19.5, 9.5), (11, 8.5)], g)
    else:
        c.rect(4, 4, 20, 20, g)


NAMES = ("arrow arrow_mark_down arrow_mark_up arrow_marker at_power at_power_warmup at_settings brush "
         "brush_highlighter callout channel_disjoint channel_flat channel_parallel channel_regression chart_candle "
         "chart_line chart_renko comment content_idea content_image content_post cursor_arrow cursor_cross "
         "cursor_demonstration cursor_dot cursor_eraser cursor_magic cycle_lines cycle_sine cycle_time draw_pen "
         "elliott_correction elliott_double_combo elliott_impulse elliott_triangle elliott_triple_combo fib_channel "
         "fib_circles fib_pitchfan fib_retracement fib_speed_resist_arcs fib_speed_resist_fan fib_spiral "
         "fib_time_zone fib_trend_extension fib_trend_time fib_wedge flag forecast_bars_pattern forecast_ghost_feed "
         "forecast_long forecast_position forecast_sector forecast_short formula gann_box gann_fan gann_square "
         "gann_square_fixed label_contract label_fee label_margin line_cross line_extended line_horizontal "
         "line_horizontal_ray line_info line_ray line_trend line_trend_angle line_vertical measure_date "
         "measure_date_price measure_price multileg new_add note pattern_abcd pattern_cypher pattern_head_shoulders "
         "pattern_three_drives pattern_triangle pattern_xabcd pin pitchfork pitchfork_inside "
         "pitchfork_modified_schiff pitchfork_schiff price_label price_note shape_arc shape_circle shape_curve "
         "shape_double_curve shape_ellipse shape_path shape_polyline shape_rectangle shape_rotated_rectangle "
         "shape_triangle signpost strategy_st strategy_st_active strategy_st_closed strategy_st_stop table text "
         "tool_drawing_lock tool_eye tool_hide tool_lock tool_magnet tool_more tool_ruler tool_trash tool_zoom "
         "volume_anchored_profile volume_anchored_vwap volume_fixed_range_profile").split()

# (small id, large id, threshold): the small icon is 16 px where the threshold is 16, else 24 px.
ICONS = [(377, 420, 24), (376, 421, 24), (375, 422, 24), (378, 423, 24), (374, 424, 24), (373, 425, 24),
         (400, 426, 24), (404, 427, 24), (384, 428, 24), (383, 429, 24), (394, 430, 24), (393, 431, 24),
         (386, 432, 24), (385, 433, 24), (392, 434, 16), (382, 435, 24), (381, 436, 24), (380, 437, 24),
         (379, 438, 24), (372, 439, 24), (410, 440, 24), (409, 441, 24), (399, 442, 24), (403, 443, 24),
         (401, 444, 24), (402, 445, 24), (395, 446, 24), (387, 447, 16), (391, 448, 16), (389, 449, 16),
         (388, 450, 16), (390, 451, 16), (396, 452, 24), (397, 453, 24), (398, 454, 24)]

# The pictures of the icons, from the named drawings; a pair shares one picture. Icons with a fixed role
# show it: 377 add, 376 delete, 375 edit, 378 refresh, 384 / 383 tick box clear / ticked, 394 / 393 eye
# hiding / showing a text, 386 / 385 failed / logged in, 382 / 381 radio button off / on.
ICON_PICTURES = ["new_add", "bin_delete", "pencil_edit", "refresh", "tool_more", "tool_ruler", "chart_candle",
                 "chart_line", "check_off", "check_on", "tool_hide", "tool_eye", "status_failed", "status_ok",
                 "strategy_st_active", "radio_off", "radio_on", "strategy_st", "table",
                 "text", "note", "pin", "flag", "label_contract", "label_fee", "label_margin", "tool_magnet",
                 "arrow_mark_up", "arrow_mark_down", "cursor_cross", "cursor_arrow", "cursor_dot", "price_label",
                 "content_idea", "tool_hide"]


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    images = os.path.join(root, "src", "chart", "engine", "draw", "images")
    icons = os.path.join(root, "src", "chart", "engine", "draw", "icons")
    os.makedirs(images, exist_ok=True)
    os.makedirs(icons, exist_ok=True)
    assert len(NAMES) == 119 and len(ICONS) == 35 == len(ICON_PICTURES)
    for name in NAMES:
        c = Canvas(24)
        draw_named(c, name)
        with open(os.path.join(images, name + ".png"), "wb") as f:
            f.write(c.png())
    for (small, large, threshold), picture in zip(ICONS, ICON_PICTURES):
        for rid, size in ((small, threshold), (large, 96)):
            c = Canvas(size)
            draw_named(c, picture)
            with open(os.path.join(icons, "%d.png" % rid), "wb") as f:
                f.write(c.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

"""What the menu's pages should look like, predicted from the atlas in use, and the comparison
of a screenshot against that prediction.

A page is modelled as the sprites the menu draws (background tiles, button faces, glyphs) in
painter's order; the predicted colour of a pixel is those sprites' atlas texels blended over the
black clear colour (source alpha, one minus source alpha; nearest texel). Layout numbers follow
the game's rules: s = H / 240, buttons 150s x 38s, rows at H - 76s - 38s i, and so on, with
every coordinate truncated to whole pixels. Single-precision arithmetic is emulated so that the
truncations land where the game's do."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import read_png, data_dir  # noqa: E402


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def trunc(x):
    return int(x)  # toward zero, as the game converts to whole pixels


TILE = (0.25, 0.3125, 0.4375, 0.5)        # background: atlas column 4, row 7
FACE = (0.0, 0.25, 0.625, 0.6875)         # button face: row 10, columns 0 to 3

LABELS = {
    0: ("New World", "Neue Welt"), 1: ("Load World", "Lade Welt"), 2: ("Settings", "Optionen"),
    3: ("Quit", "Beenden"), 4: ("Terrain", "Gelaende"), 5: ("Random", "Zufall"), 6: ("Flat", "Ebene"),
    7: ("Sphere", "Kugel"), 8: ("Pyramid", "Pyramide"), 11: ("Tiny", "Minimal"), 12: ("Near", "Gering"),
    13: ("Normal", "Normal"), 14: ("Far", "Weit"), 15: ("Very Far", "Sehr Weit"), 16: ("Previous", "Vorherige"),
    17: ("Next", "Naechste"), 18: ("Load sel", "Lade"), 19: ("Delete sel", "Loesche"), 20: ("Back", "Menu"),
    25: ("Main Menu", "Hauptmenu"), 26: ("View distance", "Sichtweite"), 31: ("Connect", "Verbinde"),
}

CREDITS = ["Tovarine", "a block building game", "made by the Tovarine team", "build and explore"]


def label(i, german=False):
    return LABELS[i][1 if german else 0]


class Page:
    """The sprites of one page in a W x H window, plus regions the comparison skips."""

    def __init__(self, width, height, title):
        self.w, self.h = width, height
        self.s = f32(height / 240.0)
        self.sprites = []
        self.buttons = {}   # key -> (x, y, w, h) with y from the bottom
        self.skip = []      # (x0, y0, x1, y1) window boxes, y from the top
        x = 0
        while x < width:
            y = 0
            while y < height:
                self.sprites.append((x, y, 32, 32) + TILE)
                y += 32
            x += 32
        self.text(width // 2 - 6 * len(title), height - 20, title)

    # layout helpers, in single precision like the game
    def mul(self, k):
        return f32(k * self.s)

    def cx(self):
        return f32(f32(self.w - self.mul(150)) / 2.0)

    def rx(self):
        return f32(self.w - self.mul(80))

    def row(self, i):
        return f32(f32(self.h - self.mul(76)) - f32(self.mul(38) * i))

    def text(self, x, y, text, scale=1):
        for ch in text:
            glyph = glyph_uv(ch)
            if glyph:
                self.sprites.append((x, y, 10 * scale, 10 * scale) + glyph)
            x += 11 * scale

    def centred(self, text):
        x = trunc(f32((self.w - f32(11.0 * len(text))) * 0.5))
        y = trunc(f32((self.h - 10.0) * 0.5))
        self.text(x, y, text)

    def button(self, key, x, y, w, h, text):
        x, y, w, h = trunc(x), trunc(y), trunc(w), trunc(h)
        self.sprites.append((x, y, w, h) + FACE)
        self.buttons[key] = (x, y, w, h)
        d = 10 * (self.h // 240)
        self.text(x + d, y + d, text)

    def centre_of(self, key):
        """Window point (y from the top) at the middle of a button."""
        x, y, w, h = self.buttons[key]
        return x + w // 2, self.h - (y + h // 2)


# The signs' cells (column, row): after the digits, then the fourth row from its second cell.
SIGNS = {".": (10, 2), ":": (11, 2), "-": (12, 2), "/": (1, 3), ",": (2, 3)}


def glyph_uv(ch):
    c = ch.lower()
    if "a" <= c <= "m":
        col, row = ord(c) - ord("a"), 0
    elif "n" <= c <= "z":
        col, row = ord(c) - ord("n"), 1
    elif "0" <= c <= "9":
        col, row = ord(c) - ord("0"), 2
    elif c in SIGNS:
        col, row = SIGNS[c]
    else:
        return None
    u = (5 * col + 191) / 256.0
    v = 5 * row / 256.0
    return (u, u + 5 / 256.0, v, v + 5 / 256.0)


def server_label(h):
    return "SV" if h <= 320 else "Serv"


def main_page(w, h, load_button, german=False):
    p = Page(w, h, label(25, german))
    for i, line in enumerate(CREDITS):
        p.text(0, 60 - 20 * i, line)
    p.text(w - 40, 0, "V06")
    p.button("newWorldServer", p.cx() + p.mul(110), p.row(0), p.mul(40), p.mul(38), server_label(h))
    p.button("newWorld", p.cx(), p.row(0), p.mul(110), p.mul(38), label(0, german))
    if load_button:
        p.button("loadWorld", p.cx(), p.row(1), p.mul(150), p.mul(38), label(1, german))
    p.button("settings", p.cx(), p.row(2), p.mul(150), p.mul(38), label(2, german))
    p.button("quit", p.cx(), p.row(3), p.mul(150), p.mul(38), label(3, german))
    p.button("connect", 10, 96, p.mul(70), p.mul(38), label(31, german))
    # The joke line turns and pulses from (10, H - 70): not predicted here.
    p.skip.append((0, 0, min(w, 340), min(h, 130)))
    return p


def new_world_page(w, h):
    p = Page(w, h, label(0))
    for i, key in enumerate(["perlinNoise", "random", "flat", "sphere", "pyramid"]):
        p.button(key, p.cx(), p.row(i), p.mul(150), p.mul(38), label(4 + i))
    p.button("back", p.rx(), f32(h - p.mul(38)), p.mul(75), p.mul(38), label(20))
    return p


def memory_page(w, h):
    p = Page(w, h, "Memory Settings")
    p.button("conservative", p.cx(), p.row(0), p.mul(150), p.mul(38), "Conservative")
    p.button("performance", p.cx(), p.row(1), p.mul(150), p.mul(38), "Performance")
    p.button("back", p.rx(), f32(h - p.mul(38)), p.mul(75), p.mul(38), label(20))
    return p


def settings_page(w, h, view_distance, night=True, animals=True, sound=True):
    p = Page(w, h, label(2))
    p.text(trunc(p.cx()), h - 32, label(26))
    rows = 5 if h >= 320 else 4
    keys = ["veryLow", "low", "medium", "high", "veryHigh"]
    for i in range(rows):
        text = label(11 + i)
        if view_distance == i:
            text += " (X)"
            x, y = trunc(p.cx()), trunc(p.row(i))
            p.sprites.append((x - 10, y, 20 + trunc(p.mul(150)), trunc(p.mul(38))) + FACE)
        p.button(keys[i], p.cx(), p.row(i), p.mul(150), p.mul(38), text)
    p.button("back", p.rx(), f32(h - p.mul(38)), p.mul(75), p.mul(38), label(20))
    for key, on, k in (("night", night, 3), ("animals", animals, 4), ("sound", sound, 5)):
        p.button(key, p.rx(), f32(h - f32(k * p.mul(38))), p.mul(75), p.mul(38), key + (" x" if on else ""))
    return p


def load_page(w, h, caption, previous, next_):
    p = Page(w, h, label(1))
    x = trunc(p.cx())

    def y(i):
        return f32(f32(f32(h - p.mul(38)) - 40.0) - f32(p.mul(38) * i))
    if previous:
        p.button("previousWorld", x, y(0), p.mul(150), p.mul(38), label(16))
    if next_:
        p.button("nextWorld", x, y(1), p.mul(150), p.mul(38), label(17))
    p.button("loadSelWorldServer", f32(x + p.mul(110)), y(2), p.mul(40), p.mul(38), server_label(h))
    p.button("loadSelWorld", x, y(2), p.mul(110), p.mul(38), label(18))
    p.button("delSelWorld", x, y(3), p.mul(150), p.mul(38), label(19))
    p.button("backToMain", x, y(4), p.mul(150), p.mul(38), label(20))
    p.text(trunc(f32(w * 0.5) - 80.0), h - 38, caption)
    return p


def message_frame(w, h, text):
    """The frame before a world is built: black, one centred line."""
    p = Page(w, h, "")
    p.sprites = []
    p.centred(text)
    return p


class Atlas:
    def __init__(self, path=None):
        self.width, self.height, self.rgba = read_png(path or os.path.join(data_dir(), "texmap.png"))

    def texel(self, u, v):
        tx = min(max(int(u * 256.0), 0), 255)
        ty = min(max(int(v * 256.0), 0), 255)
        i = (ty * self.width + tx) * 4
        return self.rgba[i:i + 4]


def predict(page, atlas):
    """The predicted picture: rows top to bottom of (r, g, b) tuples (computed once per page)."""
    cached = getattr(page, "_picture", None)
    if cached is not None:
        return cached
    page._picture = _compose(page, atlas)
    return page._picture


def _compose(page, atlas):
    w, h = page.w, page.h
    img = [[(0.0, 0.0, 0.0)] * w for _ in range(h)]
    for (x, y, sw, sh, ul, ur, vt, vb) in page.sprites:
        x0, x1 = max(x, 0), min(x + sw, w)
        y0, y1 = max(y, 0), min(y + sh, h)
        if x0 >= x1 or y0 >= y1:
            continue
        us = [ul + (px + 0.5 - x) / sw * (ur - ul) for px in range(x0, x1)]
        for py in range(y0, y1):
            v = vb + (py + 0.5 - y) / sh * (vt - vb)
            row = img[h - 1 - py]
            for k, px in enumerate(range(x0, x1)):
                r, g, b, a = atlas.texel(us[k], v)
                if a == 0:
                    continue
                if a == 255:
                    row[px] = (r, g, b)
                else:
                    f = a / 255.0
                    o = row[px]
                    row[px] = (o[0] * (1 - f) + r * f, o[1] * (1 - f) + g * f, o[2] * (1 - f) + b * f)
    return img


def mismatches(shot, page, atlas, tolerance=8, limit=None):
    """Window points (x, y from the top) whose colour matches the prediction neither there nor
    at a neighbouring pixel (one-pixel tolerance for rounding at sprite and texel edges; a few
    levels of colour tolerance for the rasteriser's blending). With a limit, the search stops
    once more than `limit` points were found."""
    img = predict(page, atlas)
    w, h = page.w, page.h
    bad = []

    def close(p, q):
        return abs(p[0] - q[0]) <= tolerance and abs(p[1] - q[1]) <= tolerance and abs(p[2] - q[2]) <= tolerance

    rgb = shot.rgb
    for y in range(h):
        row = img[y]
        base = y * w * 3
        for x in range(w):
            i = base + 3 * x
            got = (rgb[i], rgb[i + 1], rgb[i + 2])
            if close(got, row[x]):
                continue
            if any(b[0] <= x < b[2] and b[1] <= y < b[3] for b in page.skip):
                continue
            ok = False
            for ny in (y - 1, y, y + 1):
                if 0 <= ny < h and not ok:
                    for nx in (x - 1, x, x + 1):
                        if 0 <= nx < w and close(got, img[ny][nx]):
                            ok = True
                            break
            if not ok:
                bad.append((x, y))
                if limit is not None and len(bad) > limit:
                    return bad
    return bad


def matches(shot, page, atlas, allowed=0):
    return shot is not None and (shot.width, shot.height) == (page.w, page.h) and \
        len(mismatches(shot, page, atlas, limit=allowed)) <= allowed

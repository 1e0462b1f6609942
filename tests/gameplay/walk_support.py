"""Shared pieces of the gameplay walks: stored-world fixtures written the way the game stores
them, the game's own 5 x 5 font read back from the atlas to find text on screen, the menu
route into a stored world and the palette cells of an 800 x 480 window.

World files (each one gzip stream, integers little-endian):
  World<n>.dump             4,194,304 cell bytes, offset x * 16384 + y * 256 + z
  World<n>.dump.edescr      int32 entity count
  World<n>.dump.entities    count x 5 int32: x, y, z, kind, face
  World<n>.dump.spawnpos    3 int32: the eye cell
  World<n>.dump.adescr      int32 animal count
  World<n>.dump.animals     count x 76-byte animal records (ANIMAL below)
"""

import gzip
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
from harness import DEADLINE, data_dir, read_png  # noqa: E402
import menu_views as mv  # noqa: E402
from menu_views import SIGNS  # noqa: E402  (the font's signs and their cells)

W, H = 800, 480
WHITE = (255, 255, 255)
SX, SY, SZ = 256, 64, 256

# x, y, z, heading, targetHeading, fallSpeed, lastTurnTime, falling, (pad), kind, health,
# name[32], labelVisible, dying, fallOverAngle
ANIMAL = struct.Struct("<6fIB3xih32sBBf")
assert ANIMAL.size == 76

NAMES = {0: ["Porkchop", "Hamlet", "Piglet", "Piggy", "Porky"],
         1: ["Lucky", "Leon", "Keanu", "Kentucky", "Brian", "Laika"]}
ALL_NAMES = NAMES[0] + NAMES[1]

# Palette cells at 800 x 480 (window pixels, origin top-left): the 8 x 8 grid is the 480-pixel
# square from x = 160, 60 pixels a tile; the side column is 54 pixels wide at the right edge,
# 54 pixels a cell from the top (the door's two cells, then items 64..69); the cart button is
# the 36-pixel square in the bottom-right corner.
def grid_cell(item):
    return 160 + (item % 8) * 60 + 30, (item // 8) * 60 + 30


def side_cell(item):
    return 773, (item - 62) * 54 + 27


CART_BUTTON = (782, 462)
CROSSHAIR = (384, 224, 416, 256)  # x0, y0, x1, y1 (exclusive), drawn after the labels


# ---------------------------------------------------------------------------------------------
# Stored worlds

class World:
    """A world image and its companions, written into a game's working folder."""

    def __init__(self):
        self.cells = bytearray(SX * SY * SZ)
        self.entities = []
        self.animals = []
        self.spawn = (-1, -1, -1)

    @staticmethod
    def index(x, y, z):
        return x * 16384 + y * 256 + z

    def set(self, x, y, z, block):
        self.cells[self.index(x, y, z)] = block

    def get(self, x, y, z):
        return self.cells[self.index(x, y, z)]

    def fill_rows(self, top, block):
        """Rows 0..top of every column hold `block`: a flat plain."""
        for x in range(SX):
            base = x * 16384
            for y in range(top + 1):
                self.cells[base + y * 256:base + y * 256 + 256] = bytes([block]) * 256

    def add_animal(self, x, y, z, kind, name, heading=0.0, last_turn=0):
        self.animals.append((x, y, z, kind, name, heading, last_turn))

    def files(self, slot=1):
        base = "World%d.dump" % slot
        out = {base + ".gz": gzip.compress(bytes(self.cells), 1)}
        out[base + ".edescr.gz"] = gzip.compress(struct.pack("<i", len(self.entities)))
        out[base + ".entities.gz"] = gzip.compress(b"".join(struct.pack("<5i", *e) for e in self.entities))
        out[base + ".spawnpos.gz"] = gzip.compress(struct.pack("<3i", *self.spawn))
        records = b"".join(ANIMAL.pack(x, y, z, h, h, 0.0, last, 0, kind, 100, name.encode(), 0, 0, 0.0)
                           for (x, y, z, kind, name, h, last) in self.animals)
        out[base + ".adescr.gz"] = gzip.compress(struct.pack("<i", len(self.animals)))
        out[base + ".animals.gz"] = gzip.compress(records)
        return out


def read_gz(game, name):
    with open(game.path(name), "rb") as f:
        return gzip.decompress(f.read())


def saved_animals(game, slot=1):
    """(count in the descriptor, list of records as dicts) of the saved animal files."""
    base = "World%d.dump" % slot
    count = struct.unpack("<i", read_gz(game, base + ".adescr.gz"))[0]
    raw = read_gz(game, base + ".animals.gz")
    records = []
    for i in range(0, len(raw) - len(raw) % 76, 76):
        x, y, z, h, th, fs, last, falling, kind, health, name, vis, dying, angle = ANIMAL.unpack(raw[i:i + 76])
        records.append({"x": x, "y": y, "z": z, "heading": h, "kind": kind, "health": health,
                        "name": name.split(b"\0")[0].decode("latin-1")})
    return count, records


def saved_spawn(game, slot=1):
    return struct.unpack("<3i", read_gz(game, "World%d.dump.spawnpos.gz" % slot))


def saved_cells(game, slot=1):
    return read_gz(game, "World%d.dump.gz" % slot)


# ---------------------------------------------------------------------------------------------
# Text on screen: the HUD draws every character as a 10 x 10 sprite of a 5 x 5 atlas glyph
# (each glyph pixel doubled, nearest filtering, white), 11 pixels apart.

class Font:
    def __init__(self):
        w, h, rgba = read_png(os.path.join(data_dir(), "texmap.png"))
        self.glyphs = {}
        order = "abcdefghijklmnopqrstuvwxyz0123456789"
        cells = [(c, (0, i) if i < 13 else (1, i - 13) if i < 26 else (2, i - 26)) for i, c in enumerate(order)]
        cells += [(c, (row, column)) for c, (column, row) in SIGNS.items()]
        for c, (row, column) in cells:
            bits = []
            for j in range(5):
                for k in range(5):
                    px = 191 + 5 * column + k
                    py = 5 * row + j
                    bits.append(rgba[(py * w + px) * 4 + 3] > 127)
            self.glyphs[c] = tuple(bits)
        self.by_bits = {bits: c for c, bits in self.glyphs.items()}
        self._masks = {}

    def read(self, shot, x0, ytop, slots):
        """The characters in `slots` glyph cells from (x0, ytop), window pixels from the top;
        ' ' for an empty cell, '?' for one that holds no glyph of the font."""
        out = []
        for s in range(slots):
            bits = tuple(self._white_quad(shot, x0 + 11 * s + 2 * k, ytop + 2 * j) for j in range(5) for k in range(5))
            out.append(" " if not any(bits) else self.by_bits.get(bits, "?"))
        return "".join(out).strip()

    @staticmethod
    def _white_quad(shot, x, y):
        """A doubled glyph pixel counts as ink when at least three of its four screen pixels
        are white: one stray pixel of the view behind does not change a letter."""
        return sum(shot.pixel(x + dx, y + dy) == WHITE for dx in (0, 1) for dy in (0, 1)) >= 3

    def mask(self, text):
        """(ink offsets, blank offsets, first ink offset of each glyph) of a text line as the
        HUD draws it."""
        if text not in self._masks:
            ink, blank, firsts = [], [], []
            for n, c in enumerate(text.lower()):
                bits = self.glyphs.get(c)
                if bits is None:
                    continue
                first = None
                for j in range(5):
                    for k in range(5):
                        if bits[j * 5 + k] and first is None:
                            first = (11 * n + 2 * k, 2 * j)
                        for dy in (0, 1):
                            for dx in (0, 1):
                                (ink if bits[j * 5 + k] else blank).append((11 * n + 2 * k + dx, 2 * j + dy))
                firsts.append(first)
            self._masks[text] = (ink, blank, firsts)
        return self._masks[text]

    def find(self, shot, text, stray=4):
        """Every place (x, ytop) where `text` stands on screen: every ink pixel white and at most
        `stray` white pixels (less than one glyph pixel) where the glyph cells are blank. The
        crosshair, drawn over the text, hides what lies under it."""
        ink, blank, firsts = self.mask(text)
        origins = set()
        rgb, width = shot.rgb, shot.width
        pos = rgb.find(b"\xff\xff\xff")
        while pos >= 0:
            if pos % 3 == 0:
                px, py = (pos // 3) % width, (pos // 3) // width
                for fx, fy in firsts:
                    origins.add((px - fx, py - fy))
                pos = rgb.find(b"\xff\xff\xff", pos + 3)
            else:
                pos = rgb.find(b"\xff\xff\xff", pos + 1)
        return sorted(o for o in origins if self._fits(shot, o[0], o[1], ink, blank, stray))

    @staticmethod
    def _fits(shot, x0, y0, ink, blank, stray):
        w, h = shot.width, shot.height
        cx0, cy0, cx1, cy1 = CROSSHAIR
        for dx, dy in ink:
            x, y = x0 + dx, y0 + dy
            if cx0 <= x < cx1 and cy0 <= y < cy1:
                continue
            if not (0 <= x < w and 0 <= y < h) or shot.pixel(x, y) != WHITE:
                return False
        for dx, dy in blank:
            x, y = x0 + dx, y0 + dy
            if cx0 <= x < cx1 and cy0 <= y < cy1:
                continue
            if 0 <= x < w and 0 <= y < h and shot.pixel(x, y) == WHITE:
                stray -= 1
                if stray < 0:
                    return False
        return True

    def labels(self, shot, healths=(100, 75, 50, 25), names=ALL_NAMES):
        """Animal labels on screen: list of (text, x, ytop)."""
        out = []
        for name in names:
            for health in healths:
                text = "%s %d" % (name, health)
                for x, y in self.find(shot, text):
                    out.append((text, x, y))
        return out


READOUT_X = 82  # the read-out's left edge at 800 x 480 (64 at 512 x 360)


def readout(font, shot, x0=READOUT_X):
    """The HUD's read-out: {"fps": text, "x": text, "y": text, "z": text}."""
    return {key: font.read(shot, x0, top, 10) for key, top in
            (("fps", 10), ("x", 30), ("y", 50), ("z", 70))}


def readout_position(font, shot, x0=READOUT_X):
    """(x, y, z) of the eye, rounded to whole units, from the read-out; None where unreadable."""
    r = readout(font, shot, x0)
    out = []
    for axis in "xyz":
        text = r[axis]
        try:
            out.append(int(text.split()[1]) if text.startswith(axis + " ") else None)
        except (IndexError, ValueError):
            out.append(None)
    return tuple(out)


# ---------------------------------------------------------------------------------------------
# Driving the game

_atlas = None


def menu_atlas():
    global _atlas
    if _atlas is None:
        _atlas = mv.Atlas()
    return _atlas


def expect_page(g, page, name):
    """Waits for a menu page as predicted from its geometry and the atlas; raises when it does
    not come, since nothing after it can work."""
    shot = g.wait_view(lambda s: mv.matches(s, page, menu_atlas()), name)
    if shot is None:
        raise RuntimeError("the %s page did not show as predicted" % name)
    return shot


def click_button(g, page, key):
    g.click_at(*page.centre_of(key))


def to_main_page(g, worlds=True):
    """Window up, splash skipped with Return, the main page on screen (with its "Load World"
    button when stored worlds exist). Returns the main page's layout."""
    g.wait_window()
    main = mv.main_page(W, H, load_button=worlds)
    atlas = menu_atlas()
    # Return ends the title screen; the menu itself ignores it.
    if g.press_until("Return", lambda s: mv.matches(s, main, atlas), "main-page") is None:
        raise RuntimeError("the main page did not show as predicted")
    return main


def wait_in_world(g, font=None, name="in-world"):
    """Waits until the world runs: the read-out shows a whole position. Returns the shot."""
    font = font or Font()
    shot = g.wait_view(lambda s: None not in readout_position(font, s), name)
    if shot is None:
        raise RuntimeError("no position read-out: the world did not start")
    return shot


def enter_world(g, worlds, steps, font=None):
    """From the splash into a world: the main page (with "Load World" when `worlds`), then for
    each (button, page, name) of `steps` a click on the button of the page on screen and a wait
    for the page it leads to, as predicted; a last click on "Conservative" on the memory page
    that ends the steps starts the world. Returns the first view with a readable position
    read-out."""
    page = to_main_page(g, worlds=worlds)
    for button, following, name in steps:
        click_button(g, page, button)
        expect_page(g, following, name)
        page = following
    click_button(g, page, "conservative")
    return wait_in_world(g, font)


def load_stored_world(g, font=None):
    """Main page -> "Load World" -> "Load sel" -> "Conservative" (slot 1 is selected), each page
    waited for as predicted; returns the first view with a readable position read-out."""
    load = mv.load_page(W, H, "World1", previous=False, next_=False)
    return enter_world(g, True, [("loadWorld", load, "load-page"),
                                 ("loadSelWorld", mv.memory_page(W, H), "memory-page")], font)


def new_flat_world(g, font=None):
    """Main page (no worlds yet) -> "New World" -> "Flat" -> "Conservative"; returns the first
    view with a readable position read-out."""
    return enter_world(g, False, [("newWorld", mv.new_world_page(W, H), "new-world-page"),
                                  ("flat", mv.memory_page(W, H), "memory-page")], font)


def strafe_into_column(g, font, key, column, name="strafed"):
    """Holds `key` (a strafe) until the read-out's x shows `column`; the keys stay down while
    the look is taken, so a strafe against a wall ends at the wall. Returns that view."""
    shot = g.hold_until([key], lambda s: readout_position(font, s)[0] == column, name)
    if shot is None:
        raise RuntimeError("the strafe never reached x %d" % column)
    return shot


SKY = (160, 177, 230)  # the scene's clear colour (0.6289, 0.6953, 0.9)
SKY_BLUE = 229  # the clear colour's blue; fogged ground is bluish too, but less


def near(p, q, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


def expect_sky(t, g, name, timeout=DEADLINE):
    """Waits for the sky in the upper third of the window (checked with t). A landscape may put
    a tree or a hill in front of the eye, so after a few seconds without sky the view tilts up a
    little at a time: five cells above the highest ground of its column, looking up finds it.
    Returns the view under the sky, or None."""
    def sky_above(s):
        return s.count(lambda p: near(p, SKY, 30), (0, 0, s.width, s.height // 3), step=4) >= 40
    deadline, shot = time.time() + timeout, None
    while shot is None and time.time() < deadline and g.running():
        shot = g.wait_screenshot(sky_above, name, timeout=4)
        if shot is None:
            for _ in range(10):
                g.move_relative(0, -20)
                time.sleep(0.03)
    t.check(shot is not None, "%s: a world under the sky" % name)
    return shot


def horizon(shot, x=620):
    """The first row from the top in column x that is not sky."""
    for y in range(shot.height):
        p = shot.pixel(x, y)
        if not (p[2] >= SKY_BLUE - 2 and p[0] < 180):
            return y
    return shot.height


def tilt_down_to(g, row):
    """Small pointer moves down until the horizon stands at `row` from the top or above; each
    move is followed until the game reports the view at rest. Returns the horizon's row."""
    g.wait_still("the view at rest before tilting")
    h = horizon(g.screenshot())
    for _ in range(120):
        if h <= row:
            break
        g.move_relative(0, 2)
        g.wait_still("the tilt acted on")
        h = horizon(g.screenshot())
    return horizon(g.screenshot("tilted"))


def leave_world(g):
    """O leaves the world; the main page (with "Load World") shows once the world is saved."""
    g.key("o")
    expect_page(g, mv.main_page(W, H, load_button=True), "menu-after")


def palette_open(before):
    """The palette covers most of the view it opened over."""
    return lambda s: s.difference(before) > 0.3 * W * H


def pick_from_palette(g, x, y, name):
    """Return opens the palette (waited for), a click on (x, y) picks, and the palette closes
    (waited for). Returns the view after the pick."""
    before = g.screenshot()
    g.key("Return")
    palette = g.wait_view(palette_open(before), "palette-" + name)
    if palette is None:
        raise RuntimeError("the palette did not open")
    g.click_at(x, y)
    after = g.wait_view(palette_open(palette), "held-" + name)
    if after is None:
        raise RuntimeError("the palette did not close after the pick")
    return after


def frame_ms(font, g, samples=5):
    """The frame time the HUD reports (1000 / FPS), the median of a few read-outs."""
    values = []
    for _ in range(samples):
        text = font.read(g.screenshot(), 82, 10, 10)
        if text.startswith("fps "):
            try:
                values.append(int(text[4:]))
            except ValueError:
                pass
        time.sleep(0.05)
    if not values:
        return None
    values.sort()
    fps = values[len(values) // 2]
    return 1000.0 / fps if fps > 0 else None

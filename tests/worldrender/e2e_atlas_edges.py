"""No pixel from outside its tile: the game runs with its own atlas, except that everything
outside the block tiles (columns 8 to 15, where the font and the screen elements sit, and the
last row) is painted magenta. A texture coordinate on the outer edge of a tile in the first
column or row that wrapped round to the far side of the atlas would show magenta on the held
block (tile 0, 0) or on the ground; the block tiles hold no such colour. Checked on both
geometry paths (buffer objects, and vertex arrays under OpenGL 1.3), level and looking down.
"""

import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "scene")]
import route  # noqa: E402
import menu_views as mv  # noqa: E402
from harness import Game, data_dir, read_png, run_test, write_png  # noqa: E402
import gzip  # noqa: E402

W, H = route.W, route.H
TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off
HUD_TEXT = (0, 0, 200, 90)  # the read-out and the selection icon, drawn with the magenta font


def magenta_atlas(folder):
    w, h, rgba = read_png(os.path.join(data_dir(), "texmap.png"))
    out = bytearray(rgba)
    for y in range(h):
        for x in range(w):
            if x >= 128 or y >= 240:
                out[(y * w + x) * 4:(y * w + x) * 4 + 4] = bytes((255, 0, 255, 255))
    path = os.path.join(folder, "texmap.png")
    write_png(path, w, h, bytes(out), alpha=True)
    return path


def is_magenta(p):
    r, g, b = p
    return r - g > 80 and b - g > 80


def strays(shot):
    """Magenta pixels outside the HUD's text and icon."""
    x0, y0, x1, y1 = HUD_TEXT
    return [(x, y) for y in range(0, H, 1) for x in range(0, W, 1)
            if not (x0 <= x < x1 and y0 <= y < y1) and is_magenta(shot.pixel(x, y))]


def run(t, atlas_path, atlas, gl13):
    name = "arrays" if gl13 else "buffers"
    with open(atlas_path, "rb") as f:
        data = f.read()
    with Game(t, label=name, gl13=gl13, atlas=data, files=TOGGLES) as g:
        main = route.to_main_page(t, g, atlas, load_button=False)
        memory = route.new_flat_world(t, g, atlas, main)
        level = route.settled(g, "level", leaving=lambda s: mv.matches(s, memory, atlas) or s.pixel(5, 5) == (0, 0, 0))
        t.check(level is not None, "%s: the flat world shows and settles" % name)
        route.look(g, 25, 12)  # well down: the ground's cell edges close up, the held block over them
        down = route.settled(g, "down")
        t.check(down is not None, "%s: the view looking down settles" % name)
        for label, shot in (("level", level), ("down", down)):
            if shot is None:
                continue
            bad = strays(shot)
            held = shot.count(lambda p: not is_magenta(p) and p != shot.pixel(W // 2, 5), (600, 300, W, H))
            t.check(held > 1000, "%s %s: the held block shows in the lower right" % (name, label))
            t.check(not bad, "%s %s: no pixel from outside its tile (%d, first %s)" % (name, label, len(bad), bad[:5]))
        t.check(g.close() == 0, "%s: closing the window exits with 0" % name)


def main(t):
    folder = tempfile.mkdtemp(prefix="atlas-edges-")
    t.on_cleanup(lambda: __import__("shutil").rmtree(folder, ignore_errors=True))
    path = magenta_atlas(folder)
    atlas = mv.Atlas(path)
    for gl13 in (False, True):
        run(t, path, atlas, gl13)


run_test(main)

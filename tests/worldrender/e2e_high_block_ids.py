"""Block ids above 128 leave the atlas's rows and wrap round: id 130 shows the tile of id 2. A
stored flat world holds two walls side by side, 4 x 5 blocks each, at the same distance ahead
of the eye: one of id 2, one of id 130 (as a stored world or the other player may bring it).
Both must show the same tile. The game runs with its own atlas, except that everything outside
the block tiles (columns 8 to 15 and the last row) is painted magenta, so that a texture
coordinate taken from outside a tile shows (the clamped atlas's edge is its last row). Checked
on both geometry paths (buffer objects, and vertex arrays under OpenGL 1.3).

Fixture: ground of id 1 in rows 0 and 1; the eye stored at (128, 3, 128), looking along +z; the
walls stand in row 2 to 6 at z = 134, id 2 on x 124..127 and id 130 on x 128..131, so that they
lie mirrored about the eye's x = 128.0 and show the same face to it under the same light.
"""

import gzip
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "scene"),
                os.path.join(HERE, "..", "gameplay")]
import route  # noqa: E402
import menu_views as mv  # noqa: E402
from harness import Game, data_dir, read_png, run_test, write_png  # noqa: E402
from walk_support import World  # noqa: E402

W, H = route.W, route.H
TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off
# The two walls' pictures, one each side of the crosshair, below the read-out and above the
# crosshair and the held block (window boxes x0, y0, x1, y1).
LEFT, RIGHT = (220, 60, 390, 215), (410, 60, 580, 215)


def fixture():
    w = World()
    w.fill_rows(1, 1)
    for y in range(2, 7):
        for x in range(124, 128):
            w.set(x, y, 134, 2)
        for x in range(128, 132):
            w.set(x, y, 134, 130)
    w.spawn = (128, 3, 128)
    return w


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


def pixels(shot, box):
    x0, y0, x1, y1 = box
    return [shot.pixel(x, y) for y in range(y0, y1) for x in range(x0, x1)]


def mean(ps):
    return tuple(sum(p[i] for p in ps) / len(ps) for i in range(3))


def run(t, atlas_data, atlas, gl13):
    name = "arrays" if gl13 else "buffers"
    files = dict(TOGGLES, **fixture().files())
    with Game(t, label=name, gl13=gl13, atlas=atlas_data, files=files) as g:
        main = route.to_main_page(t, g, atlas, load_button=True)
        memory = route.load_world(t, g, atlas, main)
        shot = route.settled(g, "walls", leaving=lambda s: mv.matches(s, memory, atlas) or s.pixel(5, 5) == (0, 0, 0))
        t.check(shot is not None, "%s: the world with the two walls shows and settles" % name)
        if shot is None:
            return
        left, right = pixels(shot, LEFT), pixels(shot, RIGHT)
        sky = [p for p in left + right if p[2] >= route.SKY_BLUE_MIN]
        t.check(not sky, "%s: both boxes hold wall only (%d sky pixels)" % (name, len(sky)))
        strays = [p for p in left + right if is_magenta(p)]
        t.check(not strays, "%s: no pixel from outside a tile (%d magenta)" % (name, len(strays)))
        dark = [p for p in left + right if max(p) < 24]
        t.check(len(dark) < 0.01 * len(left + right), "%s: neither wall is black (%d dark pixels)" % (name, len(dark)))
        # The same tile, texel for texel: the same colours in both, in about the same shares.
        a, b = set(left), set(right)
        shared = len(a & b) / float(max(len(a), len(b)))
        ma, mb = mean(left), mean(right)
        print("%s: %d and %d colours, %.2f shared; means %r %r" % (name, len(a), len(b), shared, ma, mb))
        t.check(shared >= 0.9, "%s: the walls show the same colours (%.2f of them shared)" % (name, shared))
        t.check(all(abs(x - y) <= 6 for x, y in zip(ma, mb)),
                "%s: the walls look alike on the whole (means %r and %r)" % (name, ma, mb))
        t.check(g.close() == 0, "%s: closing the window exits with 0" % name)


def main(t):
    folder = tempfile.mkdtemp(prefix="high-ids-")
    t.on_cleanup(lambda: __import__("shutil").rmtree(folder, ignore_errors=True))
    path = magenta_atlas(folder)
    with open(path, "rb") as f:
        data = f.read()
    atlas = mv.Atlas(path)
    for gl13 in (False, True):
        run(t, data, atlas, gl13)


run_test(main)

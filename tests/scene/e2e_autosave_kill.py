"""A world saved while it runs survives being killed. With "autosave.seconds = 5" in
tovarine.conf, a block is placed under the feet in a new flat world; once a file set holding it
has been written by the running game, and the next autosave has rewritten the image again, the
game is killed with SIGKILL (nothing is saved on the way out). A second start loads the world:
the block is in the loaded world (leaving it saves the loaded terrain, which still holds the
block in the same cell)."""

import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
import route  # noqa: E402  (puts the menu tests' folder on the path)
import menu_views as mv  # noqa: E402
from harness import Game, run_test  # noqa: E402

TOGGLES = gzip.compress(bytes([1, 1, 0]))  # night, animals, sound off: no animal takes the click
CONF = b"# saves the running world often\nautosave.seconds = 5\n"
IMAGE = "World1.dump.gz"
COLUMN = 16384  # one x slice of the image: 64 rows of 256 cells


def stamp(g):
    try:
        return os.stat(g.path(IMAGE)).st_mtime_ns
    except FileNotFoundError:
        return None


def wait_rewrite(g, last, timeout=90):
    """The image's new stamp once the game has rewritten it, or None (a state, polled)."""
    deadline = time.time() + timeout
    while time.time() < deadline and g.running():
        now = stamp(g)
        if now is not None and now != last:
            return now
        time.sleep(0.1)
    return None


def read_image(g):
    """The stored cells, or None while the file is missing or being replaced."""
    try:
        with open(g.path(IMAGE), "rb") as f:
            return gzip.decompress(f.read())
    except (OSError, EOFError):
        return None


def odd_columns(image):
    """Columns (x, z, top filled row) that differ from the flat plain's column at (5, 5)."""
    def column(x, z):
        return image[x * COLUMN + z:(x + 1) * COLUMN:256]
    plain = column(5, 5)
    out = []
    for x in range(256):
        for z in range(256):
            c = column(x, z)
            if c != plain:
                out.append((x, z, max(y for y in range(len(c)) if c[y])))
    return out


def main(t):
    atlas = mv.Atlas()
    work = os.path.join(t.out_dir, "world")
    with Game(t, label="first", workdir=work, files={"toggles.settings.gz": TOGGLES, "tovarine.conf": CONF}) as g:
        main_page = route.to_main_page(t, g, atlas, load_button=False)
        memory = route.new_flat_world(t, g, atlas, main_page)
        shot = route.settled(g, "landed", leaving=lambda s: mv.matches(s, memory, atlas))
        t.check(shot is not None, "the new flat world shows and settles")
        route.look(g, 20, 30)  # straight down (the pitch stops there)
        # A right-click places the selected block under the feet; a press in a frame that also
        # saw the last one is ignored, so press again until an autosave holds the block.
        placed, last = None, stamp(g)
        for attempt in range(5):
            g.press(3)
            last = wait_rewrite(g, last)
            t.check(last is not None, "the running game rewrites %s (attempt %d)" % (IMAGE, attempt + 1))
            if last is None:
                break
            image = read_image(g)
            odd = odd_columns(image) if image else []
            if odd:
                placed = odd
                break
        t.check(placed is not None and len(placed) == 1,
                "an autosave holds exactly one column that differs from the plain: %r" % (placed,))
        # One more autosave after that one, then the game dies without any chance to save.
        t.check(wait_rewrite(g, last) is not None, "the next autosave rewrites the image again")
        t.check(g.output().count("Error:") == 0, "no save failed: %r" % g.output()[-300:])
        g.kill()
    t.check(read_image(g) is not None and odd_columns(read_image(g)) == placed,
            "the files left by the killed game hold the block")

    with Game(t, label="again", workdir=work) as g:
        main_page = route.to_main_page(t, g, atlas, load_button=True)
        memory = route.load_world(t, g, atlas, main_page)
        shot = route.settled(g, "loaded", leaving=lambda s: mv.matches(s, memory, atlas))
        t.check(shot is not None, "the autosaved world loads and settles")
        before = stamp(g)
        g.key("o")
        route.expect(t, g, main_page, atlas, "menu-after-leaving", timeout=60)
        t.check(stamp(g) != before, "leaving saved the loaded world")
        image = read_image(g)
        t.check(image is not None and odd_columns(image) == placed,
                "the loaded world still holds the block in its cell: %r" % (odd_columns(image) if image else None,))
        t.check(g.close() == 0, "closing the window exits with 0")


run_test(main)

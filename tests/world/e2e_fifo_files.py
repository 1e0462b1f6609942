"""FIFOs where the game expects files never freeze it: with a FIFO as tovarine.conf the game
starts, says so and quits on Escape; with a FIFO as a world's image the world loads (empty),
the warning names the FIFO, and Escape quits (the save over the FIFO is refused and said).
"""

import gzip
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test, wait_until  # noqa: E402
from walk_support import Font, World, load_stored_world  # noqa: E402

TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off
CONF_WARNING = "Warning: tovarine.conf: a FIFO, not a file; the game's own controls are used"
IMAGE_WARNING = "Warning: World1 was damaged (World1.dump.gz: a FIFO, not a file: the game does not read it"


def fifo_conf(t):
    g = Game(t, label="conf", files=TOGGLES)
    os.mkfifo(g.path("tovarine.conf"))  # before the start: nothing ever writes into it
    with g:
        g.wait_window()
        g.wait_state(lambda s: s["screen"] in ("splash", "menu"), "the game draws its first screen")
        t.check(CONF_WARNING in g.output(), "the FIFO as tovarine.conf is reported: %r" % g.output()[-200:])
        g.key("Escape")
        t.check(g.wait_exit(30) == 0, "Escape quits with 0")


def fifo_image(t):
    w = World()
    w.fill_rows(1, 1)
    w.spawn = (20, 4, 20)
    files = w.files()
    del files["World1.dump.gz"]
    g = Game(t, label="image", files=dict(TOGGLES, **files))
    os.mkfifo(g.path("World1.dump.gz"))
    with g:
        load_stored_world(g, Font())
        g.wait_state(lambda s: s["screen"] == "scene", "the world with a FIFO as its image runs")
        t.check(wait_until(lambda: IMAGE_WARNING in g.output()), "the FIFO is named: %r" % g.output()[-300:])
        g.key("Escape")
        t.check(g.wait_exit(30) == 0, "Escape quits with 0")
        t.check("Error: Saving World1.dump.gz failed: not a regular file" in g.output(),
                "the save over the FIFO is refused and said")
        t.check(os.path.exists(g.path("World1.dump.gz")) and not os.path.isfile(g.path("World1.dump.gz")),
                "the FIFO is left where it was")


def main(t):
    fifo_conf(t)
    fifo_image(t)


run_test(main)

"""Two loads of one stored world show the same picture. The stored eye cell lies three above
the ground, so the eye falls when the world starts, through first frames whose lengths differ
from load to load; where it comes to rest must not depend on them. The settled pictures of the
two loads must agree pixel for pixel outside the frame-rate line.
"""

import gzip
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
import route  # noqa: E402  (puts the menu tests' folder on the path)
import menu_views as mv  # noqa: E402
from harness import Game, run_test  # noqa: E402
from walk_support import World  # noqa: E402

TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off


def world_files():
    w = World()
    w.fill_rows(1, 1)
    for y in range(2, 5):  # a pillar and a low wall ahead, so that a small drop shows
        w.set(129, y, 132, 5)
    for x in range(124, 129):
        w.set(x, 2, 131, 3)
    w.spawn = (128, 6, 128)
    return w.files()


def load_once(t, atlas, n):
    with Game(t, label="load%d" % n, files=dict(TOGGLES, **world_files())) as g:
        main = route.to_main_page(t, g, atlas, load_button=True)
        route.load_world(t, g, atlas, main)
        # The eye falls to the ground; far chunks keep arriving for a while after it has come
        # to rest (slowly on a busy machine or under the sanitizers): the picture is the one
        # once the game reports the eye at rest and no chunk work left.
        g.wait_state(lambda s: s["screen"] == "scene" and not s["falling"], "load %d: the eye lands" % n)
        g.wait_state(lambda s: not any(s["chunks"].values()), "load %d: every chunk drawn" % n)
        g.wait_still("load %d: the view at rest" % n)
        shot = g.screenshot("settled")
        t.check(shot is not None, "load %d: the stored world shows and its picture settles" % n)
        t.check(g.close() == 0, "load %d: closing the window exits with 0" % n)
        return shot


def main(t):
    atlas = mv.Atlas()
    first = load_once(t, atlas, 1)
    second = load_once(t, atlas, 2)
    if first is not None and second is not None:
        differing = first.difference(second)
        t.check(route.same_outside(first, second),
                "the two loads show the same picture outside the frame-rate line (%s pixels differ in all)"
                % differing)


run_test(main)

"""A new landscape world from the menu's quick start (Space) brings its animals: turning on the
spot (and walking on when none is near enough), the player meets name labels "<Name> 100"; the
animal files written on leaving hold the animals spawned around the start with names of their
kinds, the labelled one among them.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
from walk_support import NAMES, Font, leave_world, saved_animals, to_main_page, wait_in_world  # noqa: E402


def walk_on(g, seconds=2.0):
    """Walks on for a while, hopping now and then so that a step of the hills does not stop
    the player, and turns a little so that the next round looks over new ground."""
    g.key_down("w")
    deadline = time.time() + seconds
    while time.time() < deadline:
        g.key("space")
        time.sleep(0.3)
    g.key_up("w")
    g.hold(["Left"], 0.4)


def main(t):
    font = Font()
    with Game(t) as g:
        to_main_page(g, worlds=False)
        g.key("space")  # quick start: a new landscape world
        wait_in_world(g, font, "start")

        seen = []
        for round_ in range(6):
            for step in range(14):
                shot = g.screenshot()
                seen = font.labels(shot, healths=(100,))
                if seen:
                    shot.save_png(os.path.join(t.out_dir, "labels.png"))
                    break
                g.hold(["Left"], 0.15)
            if seen:
                break
            walk_on(g)
        print("labels:", seen)
        t.check(bool(seen), "an animal's label \"<Name> 100\" shows")

        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)
        count, records = saved_animals(g)
        print("saved:", count, [(r["name"], r["kind"], round(r["x"], 1), round(r["z"], 1)) for r in records])
        t.check(15 <= count <= 16 and count == len(records), "the world was given its 16 animals (%d)" % count)
        t.check(all(r["kind"] in (0, 1) and r["name"] in NAMES[r["kind"]] and r["health"] == 100 for r in records),
                "every animal has a kind, a name of that kind and full health")
        # The first eight tries land within 16 cells of the start (128.5, 128.5); they wander
        # a few cells while the test runs.
        near = [r for r in records[:8] if abs(r["x"] - 128.5) < 24 and abs(r["z"] - 128.5) < 24]
        t.check(len(near) >= 7, "the first animals were placed around the start")
        names = {r["name"] for r in records}
        t.check(all(text.split()[0] in names for text, _, _ in seen), "the labelled animal is among those saved")


run_test(main)

"""A new landscape world from the menu's quick start (Space) brings its animals: turning on the
spot (and walking on when none is near enough), the player meets name labels "<Name> 100"; the
animal files written on leaving hold the animals spawned around the start with names of their
kinds, the labelled one among them.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test, wait_until  # noqa: E402
from walk_support import (NAMES, Font, leave_world, readout_position, saved_animals, to_main_page,  # noqa: E402
                          wait_in_world)


def look(g):
    return g.grab() or g.screenshot()


def turn(g):
    """Turns left until the view has moved on (most of the picture changed)."""
    before = look(g)
    g.hold_until(["Left"], lambda s: s.difference(before) > 0.5 * s.width * s.height, timeout=20)


def walk_on(g, font, cells=4):
    """Walks on until the read-out shows the player `cells` cells further, hopping on the way
    so that a step of the hills does not stop the player, and turns so that the next round
    looks over new ground. A player held up for good gives up after the deadline."""
    start = readout_position(font, look(g))

    def far():
        g.key("space")
        p = readout_position(font, look(g))
        return None not in p and None not in start and max(abs(p[0] - start[0]), abs(p[2] - start[2])) >= cells
    g.key_down("w")
    try:
        wait_until(far, interval=0.1)
    finally:
        g.key_up("w")
    turn(g)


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
                turn(g)
            if seen:
                break
            walk_on(g, font)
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

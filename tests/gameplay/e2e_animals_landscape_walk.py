"""A new landscape world from the menu's quick start (Space) brings its animals: the animal files
written on leaving hold the animals spawned around the start with names of their kinds, and
once the world is loaded again with the player standing a few cells from one of them, turning
on the spot the player meets its name label "<Name> 100".

The quick start takes its seed from the clock, so where the hills, trees and animals stand is
chance. The second game therefore does not search the world: the first game's saved cells and
animals say where one stands on open ground, and the stored eye is moved to ground of the
same height a few cells from it (a label shows within 10 units, hills in between or not).
"""

import os
import struct
import gzip
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
from walk_support import (NAMES, SY, World, Font, leave_world, load_stored_world, saved_animals,  # noqa: E402
                          saved_cells, to_main_page, wait_in_world)

WATER = (11, 13)  # the landscape's low water cells: the player would sink in them


def look(g):
    return g.grab() or g.screenshot()


def turn(g):
    """Turns left until the view has moved on (most of the picture changed)."""
    before = look(g)
    g.hold_until(["Left"], lambda s: s.difference(before) > 0.5 * s.width * s.height, timeout=20)


def column_top(cells, x, z):
    """The highest filled cell of a column (-1 for an empty one)."""
    for y in range(SY - 1, -1, -1):
        if cells[World.index(x, y, z)]:
            return y
    return -1


def eye_near_an_animal(cells, records):
    """(eye cell, animal) with the eye on ground of the animal's own height, two to six cells
    in front of it along the loaded view (+z) or, failing that, beside it; None when no animal
    stands so."""
    offsets = [(0, -d) for d in range(4, 7)] + [(0, -d) for d in (3, 2)] + \
              [(dx * d, dz * d) for d in range(2, 7) for dx, dz in ((1, 0), (-1, 0), (0, 1))]
    for dx, dz in offsets:
        for r in records:
            ground = int(round(r["y"] - 1.5))  # an animal stands 1.5 above its ground cell
            x, z = int(r["x"]) + dx, int(r["z"]) + dz
            if not (1 <= x < 255 and 1 <= z < 255):
                continue
            top = column_top(cells, x, z)
            if top == ground and cells[World.index(x, top, z)] not in WATER:
                return (x, top + 2, z), r
    return None


def main(t):
    font = Font()
    with Game(t, label="quick-start") as g:
        to_main_page(g, worlds=False)
        g.key("space")  # quick start: a new landscape world
        wait_in_world(g, font, "start")
        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the quick-start game exits with 0 (got %r)" % rc)
        count, records = saved_animals(g)
        print("saved:", count, [(r["name"], r["kind"], round(r["x"], 1), round(r["y"], 1), round(r["z"], 1))
                                for r in records])
        t.check(15 <= count <= 16 and count == len(records), "the world was given its 16 animals (%d)" % count)
        t.check(all(r["kind"] in (0, 1) and r["name"] in NAMES[r["kind"]] and r["health"] == 100 for r in records),
                "every animal has a kind, a name of that kind and full health")
        # The first eight tries land within 16 cells of the start (128.5, 128.5); they wander
        # a few cells while the game runs.
        near = [r for r in records[:8] if abs(r["x"] - 128.5) < 24 and abs(r["z"] - 128.5) < 24]
        t.check(len(near) >= 7, "the first animals were placed around the start")
        cells = saved_cells(g)
        files = {rel: open(g.path(rel), "rb").read() for rel in g.files()}

    found = eye_near_an_animal(cells, records)
    t.check(found is not None, "an animal stands on open ground the player can be put beside")
    if found is None:
        return
    eye, animal = found
    print("eye", eye, "beside", animal["name"], (round(animal["x"], 1), round(animal["y"], 1), round(animal["z"], 1)))
    files["World1.dump.spawnpos.gz"] = gzip.compress(struct.pack("<3i", *eye))

    with Game(t, label="beside-an-animal", files=files) as g:
        load_stored_world(g, font)
        seen = []
        for step in range(16):
            shot = g.screenshot()
            seen = font.labels(shot, healths=(100,))
            if seen:
                shot.save_png(os.path.join(t.out_dir, "labels.png"))
                break
            turn(g)
        print("labels:", seen)
        t.check(bool(seen), "an animal's label \"<Name> 100\" shows")
        names = {r["name"] for r in records}
        t.check(all(text.split()[0] in names for text, _, _ in seen), "the labelled animal is among those saved")
        leave_world(g)
        t.check(g.close() == 0, "the second game exits with 0")


run_test(main)

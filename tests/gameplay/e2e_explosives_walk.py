"""A chain of explosive blocks set off with the igniter in a stored flat world: nothing goes off
within the fuse, the wall goes block by block (one detonation over half a second after the
other, so the twelve take over 6.5 s), and the world saved on leaving shows a crater around where the wall stood, every
explosive gone, the bottom row whole and nothing changed outside the blasts' reach.

Fixture: ground in rows 0..2; a wall of explosives (block 47) four wide (x 126..129), three high
(rows 3..5) at z = 134; the player stored at (128, 5, 128) drops onto the ground (eye about 4.5,
inside a cell: the view ray meets the wall mid-face) and strafes against a wall stub at x = 126
so that the ray runs inside cell x = 127 and not along a cell edge.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import DEADLINE, Game, run_test  # noqa: E402
from walk_support import (Font, World, grid_cell, leave_world, load_stored_world, pick_from_palette,  # noqa: E402
                          saved_cells, strafe_into_column)

GROUND, EXPLOSIVE, STUB = 1, 47, 4
WALL = [(x, y, 134) for x in range(126, 130) for y in range(3, 6)]
REACH = 3  # a blast visits the cube of edge 7 around the detonated cell


def fixture():
    w = World()
    w.fill_rows(2, GROUND)
    for x, y, z in WALL:
        w.set(x, y, z, EXPLOSIVE)
    for y in (3, 4):
        for z in (127, 128):
            w.set(126, y, z, STUB)
    w.spawn = (128, 5, 128)
    return w


def red(shot):
    """Pixels of the explosive's red paint (shaded, about (120, 25, 22)), in the part of the
    view where the wall stands (the held item, lower right, left out)."""
    return shot.count(lambda p: p[0] > 60 and p[0] > 3 * p[1] and p[0] > 3 * p[2], (150, 100, 560, 380), step=2)


def sparks(shot):
    """Pixels of the igniter's yellow and orange sparks where the wall stands."""
    return shot.count_in_ranges(((201, 255), (101, 255), (0, 89)), (150, 100, 560, 380))


def within_reach(x, y, z):
    return any(abs(x - a) <= REACH and abs(y - b) <= REACH and abs(z - c) <= REACH for a, b, c in WALL)


def main(t):
    original = fixture()
    with Game(t, files=original.files()) as g:
        load_stored_world(g)
        wall = strafe_into_column(g, Font(), "d", 127, "wall")  # toward -x, against the stub
        red_wall = red(wall)
        t.check(red_wall > 1000, "the explosive wall is in view (%d red pixels)" % red_wall)

        pick_from_palette(g, *grid_cell(45), name="igniter")
        g.press(3)
        lit = time.time()
        # The first view with the igniter's sparks on the wall is within the fuse.
        fuse = g.wait_view(lambda s: sparks(s) > 10, "fuse") or g.screenshot("fuse")
        t.check(sparks(fuse) > 10, "the igniter's sparks show on the wall")
        t.check(red(fuse) > 0.8 * red_wall, "within the fuse (%.1f s) the wall still stands" % (time.time() - lit))

        remaining = []
        chain = []
        # Followed until the wall is gone (the last detonation comes some ten seconds after the
        # first), however long the busy machine makes that.
        deadline = time.time() + 11.0 + DEADLINE
        while time.time() < deadline:
            shot = g.screenshot("chain")
            chain.append((time.time() - lit, red(shot)))
            if chain[-1][1] < 0.02 * red_wall:
                break
            time.sleep(0.2)
        print("red pixels over time:", [(round(a, 1), b) for a, b in chain])
        # Each of the twelve blocks goes in a detonation of its own, the first over a second
        # after lighting and each over half a second after the one before: the wall cannot be
        # gone sooner than 6.5 s after lighting. A busy machine only looks later, and its game
        # detonates later still, so the bound holds however long the looks take.
        gone = chain[-1][0]
        t.check(chain[-1][1] < 0.02 * red_wall, "in the end the whole wall is gone")
        t.check(gone >= 1.0 + 11 * 0.5,
                "the wall went block by block: gone %.1f s after lighting, not sooner than 6.5 s" % gone)

        level = g.screenshot()
        for _ in range(8):
            g.move_relative(0, 4)  # look down into the crater
        g.wait_view(lambda s: s.difference(level) > 0.3 * s.width * s.height, "crater")

        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)

        cells = saved_cells(g)
        t.check(len(cells) == 256 * 64 * 256, "the world image holds every cell")
        t.check(EXPLOSIVE not in cells, "no explosive block is left")
        changed = [i for i in range(len(cells)) if cells[i] != original.cells[i]]
        pos = [(i // 16384, (i // 256) % 64, i % 256) for i in changed]
        outside = [p for p in pos if not within_reach(*p)]
        t.check(not outside, "nothing changed beyond three cells of the wall (%d cells did)" % len(outside))
        t.check(all(cells[i] == 0 for i in changed), "every changed cell is now air")
        row0 = all(cells[x * 16384 + z] == GROUND for x in range(120, 136) for z in range(128, 141))
        t.check(row0, "the bottom row is whole under the crater")
        ground = [(x, y, z) for x in range(123, 133) for y in (1, 2) for z in range(131, 138)]
        destroyed = [p for p in ground if cells[World.index(*p)] == 0]
        core = [(x, y, z) for x in range(125, 131) for y in (1, 2) for z in range(133, 136)]
        core_gone = [p for p in core if cells[World.index(*p)] == 0]
        print("ground cells destroyed: %d of %d; under the wall %d of %d"
              % (len(destroyed), len(ground), len(core_gone), len(core)))
        t.check(len(destroyed) > 0.6 * len(ground), "the blasts dug a crater into the ground")
        t.check(len(core_gone) >= 0.9 * len(core), "under the wall the crater goes down to the bottom row")


run_test(main)

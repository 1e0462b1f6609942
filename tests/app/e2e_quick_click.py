"""A click that goes down and up within one frame still acts. The game is held still (SIGSTOP)
while the right button goes down and up, so that both changes arrive in the same frame, as
they do on a slow machine when a click is shorter than a frame; the frame must see the press,
and a block of bricks goes onto the ground ahead (in the view and in the world saved after).

Fixture: ground in rows 0 and 1, the eye stored at (128, 3, 128) looking along +z; tilted
until the horizon stands near the top of the window, the view meets the ground a cell or two
ahead.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import (World, grid_cell, leave_world, load_stored_world,  # noqa: E402
                          pick_from_palette, saved_cells, tilt_down_to)

BRICKS = 4  # the palette item; its block is 5


def fixture():
    w = World()
    w.fill_rows(1, 1)
    w.spawn = (128, 3, 128)
    return w


def bricks(shot):
    """Reddish pixels in the middle of the view (the grass is green, the sky blue; the held
    item in the lower right is left out)."""
    return shot.count(lambda p: p[0] > p[1] + 40 and p[0] > p[2] + 40, (100, 90, 560, 400), step=2)


def main(t):
    original = fixture()
    with Game(t, files=original.files()) as g:
        load_stored_world(g)
        h = tilt_down_to(g, 55)
        t.check(10 <= h <= 60, "the view is tilted onto the ground ahead (horizon at row %d)" % h)
        before = pick_from_palette(g, *grid_cell(BRICKS), name="bricks")
        t.check(bricks(before) < 100, "no bricks in view before the click (%d reddish pixels)" % bricks(before))

        g.within_one_frame("mousedown", 3, "mouseup", 3)
        placed = g.wait_view(lambda s: bricks(s) > 1000, "placed")
        t.check(placed is not None, "a right click within one frame puts a block of bricks on the ground")

        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)
        cells = saved_cells(g)
        added = [i for i in range(len(cells)) if cells[i] != original.cells[i]]
        t.check(len(added) == 1 and cells[added[0]] == BRICKS + 1,
                "the saved world holds the one block of bricks and nothing else changed (%d cells)" % len(added))


run_test(main)

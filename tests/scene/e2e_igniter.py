"""The igniter in a flat world: an explosive block put on the ground ahead, lit with the igniter,
goes off a second later with a cloud of fragments and leaves a crater that the saved world holds.
"""

import gzip
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
from e2e_world_walk import H, W, open_palette_and_pick, readout, set_pitch, start_flat_world  # noqa: E402
from walk_support import leave_world  # noqa: E402

VIEW = (100, 90, 580, 400)  # the middle of the view, clear of the read-out and the held item


def is_explosive(p):
    """The explosive block's red, on its lit top and its shaded sides (the ground is green or
    brown, the sky blue)."""
    r, gr, b = p
    return r > 90 and r > 2 * gr and r > 2 * b


def main(t):
    toggles = gzip.compress(bytes([1, 1, 0]))  # night and animals off
    with Game(t, files={"toggles.settings.gz": toggles}) as g:
        start = start_flat_world(g)
        t.check(len(readout(start, "y")) > 0, "in the world")
        set_pitch(g, t, 30)  # the ground two or three cells ahead
        open_palette_and_pick(g, t, 160 + 6 * 60 + 30, 5 * 60 + 30, "explosive")  # item 46
        g.press(3)
        placed = g.wait_view(lambda s: s.count(is_explosive, VIEW, step=2) > 100, "explosive-placed")
        t.check(placed is not None, "the explosive block shows on the ground")
        open_palette_and_pick(g, t, 160 + 5 * 60 + 30, 5 * 60 + 30, "igniter")  # item 45
        # The crosshair onto the block's face, well inside its extent on screen: the view turns
        # by pixels times the frame time, so it is turned a pixel at a time and looked at.
        aimed = None
        for _ in range(80):
            shot = g.screenshot()
            rows = [y for y in range(60, 420, 2) if shot.count(is_explosive, (385, y, 415, y + 1)) >= 10]
            if not rows:
                break
            top, bottom = rows[0], rows[-1]
            if top + 8 <= H // 2 <= bottom - 8:
                aimed = shot
                break
            g.move_relative(0, -1 if H // 2 > bottom - 8 else 1)  # the block lower on screen, or higher
            g.wait_still("the turn acted on")
        t.check(aimed is not None, "the crosshair rests on the explosive block")
        before = g.screenshot("aimed")
        g.press(3)
        # A second later the block goes off; its fragments fly and fall. Waited for: the block
        # gone from the view, which has changed (the crater) and come to rest again.
        seen = {"last": before}

        def blasted(s):
            last, seen["last"] = seen["last"], s
            return s.count(is_explosive, VIEW, step=2) < 10 and s.difference(before) > 0.02 * W * H and \
                s.difference(last) < 0.005 * W * H
        after = g.wait_view(blasted, "after-blast", interval=0.2)
        t.check(after is not None, "the blast took the block away and changed the view")
        leave_world(g)
        t.check(g.close() == 0, "the game exits with 0")

        image = gzip.decompress(open(g.path("World1.dump.gz"), "rb").read())
        t.check(len(image) == 256 * 64 * 256, "the world image holds every cell")
        row0 = sum(image[x * 16384 + z] != 1 for x in range(256) for z in range(256))
        row1 = [(x, z) for x in range(120, 137) for z in range(120, 145) if image[x * 16384 + 256 + z] == 0]
        above = [(x, y, z) for x in range(256) for y in range(2, 64) for z in range(256)
                 if image[x * 16384 + y * 256 + z] != 0]
        print("cleared ground cells:", len(row1), "cells above the ground:", above)
        t.check(row0 == 0, "the bottom row survives the blast")
        t.check(len(row1) >= 5, "the blast left a crater in the ground")
        t.check(not above, "the explosive block itself is gone")
        t.check(all(abs(x - row1[0][0]) <= 6 and abs(z - row1[0][1]) <= 6 for x, z in row1),
                "the crater lies within one blast of the explosive")


if __name__ == "__main__":
    run_test(main)

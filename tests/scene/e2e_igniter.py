"""The igniter in a flat world: an explosive block put on the ground ahead, lit with the igniter,
goes off a second later with a cloud of fragments and leaves a crater that the saved world holds.
"""

import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
from e2e_world_walk import H, W, open_palette_and_pick, readout, set_pitch, start_flat_world  # noqa: E402


def main(t):
    toggles = gzip.compress(bytes([1, 1, 0]))  # night and animals off
    with Game(t, files={"toggles.settings.gz": toggles}) as g:
        start = start_flat_world(g)
        t.check(len(readout(start, "y")) > 0, "in the world")
        set_pitch(g, t, 30)  # the ground two or three cells ahead
        open_palette_and_pick(g, t, 160 + 6 * 60 + 30, 5 * 60 + 30, "explosive")  # item 46
        g.press(3)
        time.sleep(0.4)
        before = g.screenshot("explosive-placed")
        open_palette_and_pick(g, t, 160 + 5 * 60 + 30, 5 * 60 + 30, "igniter")  # item 45
        g.press(3)
        lit = time.time()
        shots = []
        while time.time() - lit < 2.5:
            shots.append(g.screenshot("fuse"))
            time.sleep(0.1)
        after = g.screenshot("after-blast")
        # The fragments are small squares in the explosive's colours over the view; the crater
        # changes the picture for good.
        t.check(after.difference(before) > 0.02 * W * H, "the blast changed the view")
        g.key("o")
        time.sleep(1.5)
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

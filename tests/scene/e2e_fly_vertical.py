"""Flying straight up and down: in a flat stored world, F starts flying; holding Space then
raises the eye (the height read-out climbs well past anything a jump reaches) and holding Shift
lowers it again, down to the ground.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import Font, World, leave_world, load_stored_world, readout_position  # noqa: E402

GROUND_EYE = (3, 4)  # the read-out height standing on rows 0 and 1


def press(g, key):
    g.key_down(key)
    time.sleep(0.25)
    g.key_up(key)


def main(t):
    font = Font()
    w = World()
    w.fill_rows(1, 1)
    w.spawn = (128, 3, 128)

    def height(s):
        return readout_position(font, s)[1]

    with Game(t, files=w.files()) as g:
        load_stored_world(g, font)
        t.check(g.wait_state(lambda s: height(s) in GROUND_EYE, "landed") is not None, "the eye stands on the ground")
        press(g, "f")
        up = g.hold_until(["space"], lambda s: (height(s) or 0) >= 12, "space-rising")
        t.check(up is not None, "flying, holding Space raises the eye to 12 and more")
        top = height(g.screenshot("released"))
        down = g.hold_until(["Shift_L"], lambda s: height(s) is not None and height(s) <= top - 5, "shift-sinking")
        t.check(down is not None, "flying, holding Shift lowers the eye (from %s)" % top)
        low = g.hold_until(["Shift_L"], lambda s: height(s) in GROUND_EYE, "shift-ground")
        t.check(low is not None, "sinking ends on the ground")
        leave_world(g)
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

"""Flying straight up and down: in a flat stored world, F starts flying; holding Space then
raises the eye (the height read-out climbs well past anything a jump reaches) and holding Shift
lowers it again, down to the ground.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import Font, World, leave_world, load_stored_world, readout_position  # noqa: E402

GROUND_EYE = (3, 4)  # the read-out height standing on rows 0 and 1


def main(t):
    font = Font()
    w = World()
    w.fill_rows(1, 1)
    w.spawn = (128, 3, 128)

    def height(s):
        return readout_position(font, s)[1]

    def eye(s):
        return round(s["eye"][1])  # as the read-out rounds it

    with Game(t, files=w.files()) as g:
        load_stored_world(g, font)
        g.wait_state(lambda s: eye(s) in GROUND_EYE and not s["falling"], "the eye stands on the ground")
        t.check(height(g.screenshot("landed")) in GROUND_EYE, "the read-out shows the eye on the ground")
        g.key("f")
        g.wait_state(lambda s: s["flying"], "F starts flying")
        g.hold_keys_until(["space"], lambda s: eye(s) >= 12, "flying, holding Space raises the eye to 12")
        top = eye(g.wait_still("the eye holds its height once Space is let go", keys=("eye",)))
        t.check(height(g.screenshot("released")) == top, "the read-out shows the height reached (%d)" % top)
        g.hold_keys_until(["Shift_L"], lambda s: eye(s) <= top - 5, "flying, holding Shift lowers the eye")
        g.hold_keys_until(["Shift_L"], lambda s: eye(s) in GROUND_EYE, "sinking ends on the ground")
        t.check(height(g.screenshot("ground")) in GROUND_EYE, "the read-out shows the eye back on the ground")
        leave_world(g)
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

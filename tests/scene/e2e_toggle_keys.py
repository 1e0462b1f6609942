"""P and F held like a player presses them, a quarter of a second each (many frames): every
press switches the heads-up display or flying exactly once, however many frames it spans, and a
tap that goes down and up between two frames (the game held still meanwhile) switches it too.

P six times: the display alternates hidden, shown, hidden, shown, hidden, shown (screenshots:
the read-out and the crosshair are there or gone). F six times in a flat stored world, looking
straight up: after a press that starts flying, W lifts the eye (the height read-out rises);
after a press that stops it, the eye falls back to the ground and stays there.
"""

import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import WHITE, Font, World, leave_world, load_stored_world, readout_position  # noqa: E402

PRESS = 0.25  # seconds each press lasts
READOUT_BOX = (82, 10, 192, 80)  # the four read-out lines
# The eye's read-out height standing on rows 0 and 1: 3 where the stored spawn puts it, 4
# (3.5 rounded) once it has come to rest after a fall.
GROUND_EYE = (3, 4)
CROSSHAIR_ARM = (398, 226, 402, 254)  # the crosshair's upright bar, 2 pixels wide


def fixture():
    w = World()
    w.fill_rows(1, 1)
    w.spawn = (128, 3, 128)
    return w


def press(g, key):
    g.key_down(key)
    time.sleep(PRESS)
    g.key_up(key)


def main(t):
    font = Font()

    def crosshair(s):
        return s.count(lambda p: min(p) > 240, CROSSHAIR_ARM)

    def shown(s):
        return None not in readout_position(font, s) and crosshair(s) >= 40

    def hidden(s):
        # A stray light texel of the terrain may fall on the crosshair's place; its bar may not.
        return s.count(lambda p: p == WHITE, READOUT_BOX) == 0 and crosshair(s) < 6

    def height(s):
        return readout_position(font, s)[1]

    toggles = bytes([1, 1, 0])  # night and animals off: a steady sky behind the read-out
    files = fixture().files()
    files["toggles.settings.gz"] = gzip.compress(toggles)
    with Game(t, files=files) as g:
        start = load_stored_world(g, font)
        t.check(shown(start), "the display shows in the world")
        t.check(g.wait_view(lambda s: height(s) in GROUND_EYE, "landed") is not None, "the eye stands on the ground")

        # --- P: the display ----------------------------------------------------------------
        states = []
        for n in range(6):
            want_hidden = n % 2 == 0
            press(g, "p")
            shot = g.wait_view(hidden if want_hidden else shown, "p-%d" % (n + 1))
            # After the release nothing switches any more: the state seen now must hold.
            states.append("hidden" if shot is not None and want_hidden else
                          "shown" if shot is not None else "wrong")
        t.check(states == ["hidden", "shown"] * 3, "six presses of P: hidden, shown, ... (%s)" % states)
        t.check(shown(g.screenshot("p-settled")), "the display is back after the sixth press")
        # A tap that goes down and up between two frames switches it too, once each time.
        g.within_one_frame("keydown", "p", "keyup", "p")
        t.check(g.wait_view(hidden, "p-tap-1") is not None, "a tap of P within one frame hides the display")
        g.within_one_frame("keydown", "p", "keyup", "p")
        t.check(g.wait_view(shown, "p-tap-2") is not None, "a second such tap shows it again")

        # --- F: flying ---------------------------------------------------------------------
        # Straight up (the pitch stops there): walking forward then goes nowhere on foot, and
        # straight up when flying.
        for _ in range(30):
            g.move_relative(0, -40)
            time.sleep(0.02)
        g.wait_still("looking straight up")
        results = []
        for n in range(6):
            want_flying = n % 2 == 0
            press(g, "f")
            g.wait_state(lambda s: s["flying"] == want_flying, "press %d of F: %s" % (n + 1, "flying" if want_flying else "walking"))
            if want_flying:
                base = height(g.screenshot())
                rose = g.hold_until(["w"], lambda s: height(s) is not None and height(s) >= base + 2,
                                    "f-%d-rising" % (n + 1))
                results.append("flying" if rose is not None else "not flying")
            else:
                landed = g.wait_view(lambda s: height(s) in GROUND_EYE, "f-%d-landed" % (n + 1))
                results.append("walking" if landed is not None else "still flying")
        t.check(results == ["flying", "walking"] * 3, "six presses of F: flying, walking, ... (%s)" % results)

        # A walker pushed forward straight up stays on the ground.
        g.key_down("w")
        try:
            g.wait_frames(20, "twenty frames pushing forward")
        finally:
            g.key_up("w")
        g.wait_frames(2)
        t.check(height(g.screenshot("f-settled")) in GROUND_EYE and not g.state()["flying"],
                "after the sixth press the player walks")

        leave_world(g)
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

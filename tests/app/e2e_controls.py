"""Controls of one's own from "tovarine.conf": with `key.forward = i` the I key walks and W does
nothing, `mouse.invert = true` turns the view up when the mouse moves down; a file with lines
that cannot be used starts the game with one warning per line and the defaults kept (W and S
walk, the mouse looks the usual way round)."""

import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Display, Game, run_test  # noqa: E402
import world_route as wr  # noqa: E402

W, H = 800, 480
COLUMN = 300  # a column of the view clear of the read-out, the crosshair and the held item
TOGGLES = gzip.compress(bytes([1, 1, 0]))  # night and animals off: a still view

OWN_KEYS = b"""# walking on I, looking the flight-simulator way round
key.forward = i
mouse.invert = true
"""

BAD_LINES = b"""# every setting below but the first line's cannot be used
key.jump = space
key.back = s, nokey
mouse.sensitivity = 50
frobnicate = 1
mouse.invert = perhaps
autosave.seconds = soon
"""

WARNINGS = [
    'Warning: tovarine.conf line 3: "nokey" is not a key name for key.back',
    "Warning: tovarine.conf line 4: mouse.sensitivity 50 is outside 0.1 to 10",
    'Warning: tovarine.conf line 5: unknown name "frobnicate"',
    'Warning: tovarine.conf line 6: "perhaps" is not true or false for mouse.invert',
    'Warning: tovarine.conf line 7: "soon" is not a whole number for autosave.seconds',
]


REST_Y = 4  # the eye's read-out height standing on the flat world's ground


def landed(g, font, name="landed"):
    """Waits until the eye stands on the flat ground (the read-out height at rest) with the
    horizon in COLUMN."""
    def resting(s):
        p = wr.position(font, s)
        return p is not None and p[1] == REST_Y and wr.horizon_row(s, COLUMN) is not None
    return g.wait_screenshot(resting, name, timeout=30)


def walks(t, g, font, key, what, dz):
    """Holds `key` until the read-out changes; the eye, facing +z, must move along z by the sign
    of dz (+1 forward, -1 back)."""
    start = wr.position(font, g.screenshot())
    moved = wr.hold_until(g, [key], lambda s: wr.position(font, s) not in (None, start), "walk-" + key)
    end = wr.position(font, moved) if moved else None
    t.check(start is not None and end is not None and (end[2] - start[2]) * dz > 0 and end[0] == start[0],
            "%s: holding %s moves the eye along %+d z (from %s to %s)" % (what, key, dz, start, end))


def vertical_look(t, g, what):
    """Moves the mouse down in small steps until the horizon moves; returns the rows it moved
    down the window (positive: the view turned up), or None."""
    start = wr.horizon_row(g.screenshot("before-look"), COLUMN)
    for _ in range(40):
        g.move_relative(0, 6)
        shot = g.wait_screenshot(lambda s: wr.horizon_row(s, COLUMN) != start, timeout=0.5)
        if shot is not None:
            row = wr.horizon_row(shot, COLUMN)
            if row is None:
                # The horizon left the window: sky all the way down means looking up.
                return 1000 if shot.pixel(COLUMN, H - 1)[2] >= wr.SKY_BLUE else -1000
            if abs(row - start) >= 4:
                g.screenshot("after-look")
                return row - start
    t.check(False, "%s: moving the mouse turns the view" % what)
    return None


def main(t):
    font = wr.Font()
    display = Display()
    t.on_cleanup(display.stop)

    with Game(t, label="own-keys", display=display, files={"tovarine.conf": OWN_KEYS, "toggles.settings.gz": TOGGLES}) as g:
        if t.check(wr.enter_flat_world(t, g, W, H, font) is not None, "own keys: the flat world shows"):
            t.check(landed(g, font) is not None, "own keys: the eye stands on the flat ground")
            p0 = wr.position(font, g.screenshot("before-w"))
            # W held through a whole jump: many frames pass, the eye goes up and comes down
            # where it rose.
            g.key_down("w")
            up = wr.hold_until(g, ["space"], lambda s: (wr.position(font, s) or (0, 0, 0))[1] > REST_Y, "w-jump")
            down = landed(g, font, "w-landed")
            g.key_up("w")
            t.check(up is not None and down is not None, "own keys: the jump goes up and lands")
            after = wr.position(font, down) if down else None
            t.check(p0 is not None and after is not None and (after[0], after[2]) == (p0[0], p0[2]),
                    "own keys: W does nothing (position %s, then %s)" % (p0, after))
            walks(t, g, font, "i", "own keys", +1)
            moved = vertical_look(t, g, "own keys")
            t.check(moved is not None and moved > 0,
                    "own keys: with mouse.invert the mouse moving down turns the view up (horizon %s rows)" % moved)
        t.check(g.close() == 0, "own keys: the game exits with 0")

    with Game(t, label="bad-lines", display=display,
              files={"tovarine.conf": BAD_LINES, "toggles.settings.gz": TOGGLES}) as g:
        entered = wr.enter_flat_world(t, g, W, H, font)
        out = g.output()
        for w in WARNINGS:
            t.check(w in out.splitlines(), "bad lines: prints %r" % w)
        t.check(out.count("Warning: ") == len(WARNINGS), "bad lines: one warning per bad line and no more")
        if t.check(entered is not None, "bad lines: the game starts and the flat world shows"):
            t.check(landed(g, font) is not None, "bad lines: the eye stands on the flat ground")
            walks(t, g, font, "w", "bad lines, default forward", +1)
            walks(t, g, font, "s", "bad lines, default back kept", -1)
            moved = vertical_look(t, g, "bad lines")
            t.check(moved is not None and moved < 0,
                    "bad lines: the mouse moving down turns the view down as always (horizon %s rows)" % moved)
        t.check(g.close() == 0, "bad lines: the game exits with 0")


if __name__ == "__main__":
    run_test(main)

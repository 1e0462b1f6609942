"""The cart reversed inside a corner: a rail line runs along x to a corner and on along z. The
player puts the cart on the corner (the corner button, item 200, clicked on the corner's rail)
and gets in. A cart in a corner cell is taking the corner from its first frame with the player;
S drives it back out of the corner along the x line to its end, where it must stop on the last
rail, on the line's centre, rather than roll off the end and be put down beside the corner on
the z line (and roll on to that line's far end). The seat's read-out shows where it came to rest; the spawn
saved on leaving with O (the seat, truncated) says the same.

Fixture: ground in rows 0 and 1; rails (kind 5, face 5) on row 1: the x line x 122..126 at
z = 130, the corner (127, 1, 130) and the z line z 131..133 at x = 127. The eye is stored at
(128, 3, 129) looking along +z beside a wall stub at x = 126, against which the player strafes
so that the view ray runs inside cell x = 127; tilted until the horizon stands near the top of
the window, the ray meets the corner's block.

The read-out rounds half to even: the seat is half a cell off the cart's corner, so a cart at
x = 127 reads 128, one at x 122 to 124 reads 122 to 124, and the corner's z 130 reads 130 (the z
line's first cell, 131, would read 132).
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test, wait_until  # noqa: E402
from walk_support import (CART_BUTTON, Font, World, leave_world, load_stored_world,  # noqa: E402
                          pick_from_palette, readout_position, saved_spawn, strafe_into_column, tilt_down_to)

LINE_Z, LINE_END, CORNER_X = 130, 122, 127
X_LINE = [(x, 1, LINE_Z) for x in range(LINE_END, CORNER_X)]
Z_LINE = [(CORNER_X, 1, z) for z in range(LINE_Z + 1, LINE_Z + 4)]
SEAT_AT_CORNER = (128, 4, 130)
# The cart stops where its last step began on the rails: within a step (over a cell on a slow
# frame) of the line's end.
SEAT_AT_END = [(x, 4, LINE_Z) for x in (LINE_END, LINE_END + 1, LINE_END + 2)]


def fixture():
    w = World()
    w.fill_rows(1, 1)
    w.set(126, 2, 128, 4)
    w.set(126, 2, 129, 4)
    w.entities = [(x, y, z, 5, 5) for (x, y, z) in X_LINE + [(CORNER_X, 1, LINE_Z)] + Z_LINE]
    w.spawn = (128, 3, 129)
    return w


def main(t):
    font = Font()
    with Game(t, files=fixture().files()) as g:
        load_stored_world(g)
        strafe_into_column(g, font, "d", CORNER_X)  # toward -x, against the stub
        h = tilt_down_to(g, 55)
        t.check(10 <= h <= 60, "the view is tilted onto the corner (horizon at row %d)" % h)

        before = pick_from_palette(g, *CART_BUTTON, name="cart")
        g.press(3)
        t.check(g.wait_view(lambda s: s.difference(before) > 200, "cart-placed") is not None, "the cart shows")

        # Boarding by a strafe: A and D do nothing in the cart, so the cart is still at rest on
        # its first frame with the player (W or S held then would already have pushed it). Out
        # of reach first (+x, then +z), then sideways into it: the seat lifts the eye to y 3.7.
        # On a busy machine a key is let go frames after the look that showed the read-out
        # wanted, and the walk goes on past it: the player then sneaks back (Shift, a quarter
        # of the pace). A strafe that passed the cart without boarding it was too far off its
        # line: out of reach again, along z once more, and another try.
        def seated(shot):
            return shot is not None and readout_position(font, shot)[1] == 4

        seat = None
        for attempt in range(5):
            shot = g.hold_until(["a"], lambda s: seated(s) or (readout_position(font, s)[0] or 0) >= CORNER_X + 2,
                                "out-of-reach")
            if not seated(shot):
                z = readout_position(font, g.screenshot())[2]
                if z != LINE_Z:
                    keys = (["w"] if z is None or z < LINE_Z else ["s"]) + (["Shift_L"] if attempt else [])
                    t.check(g.hold_until(keys, lambda s: readout_position(font, s)[2] == LINE_Z, "beside")
                            is not None, "W walks the player up beside the cart")
                shot = g.hold_until(["d"], lambda s: seated(s) or
                                    (readout_position(font, s)[0] or CORNER_X) < CORNER_X - 1, "boarding")
            seat = readout_position(font, shot) if shot is not None else None
            if seated(shot):
                break
            print("attempt %d passed the cart at %r" % (attempt + 1, seat))
        t.check(seat == SEAT_AT_CORNER, "the player sits in the cart on the corner (read-out %r)" % (seat,))

        # S drives the cart back out of the corner along the x line, held until the seat is
        # near the line's end or has left the line.
        track = [seat]

        def backed_off(s):
            p = readout_position(font, s)
            if None in p:
                return False
            track.append(p)
            return p[0] <= LINE_END + 2 or p[2] != LINE_Z
        t.check(g.hold_until(["s"], backed_off, "reversing") is not None, "S drives the cart back along the line")

        # Rolling on, the cart stops at the end of the line: the read-out stands still.
        still = {"same": 0}

        def at_rest():
            p = readout_position(font, g.screenshot())
            if None in p:
                return False
            still["same"] = still["same"] + 1 if track and p == track[-1] else 0
            track.append(p)
            return still["same"] >= 4
        t.check(wait_until(at_rest, interval=0.5) is not None, "the cart comes to rest")
        rest = track[-1]
        g.screenshot("at-rest")
        print("track:", track)
        t.check(rest in SEAT_AT_END, "the cart stopped at the end of the x line, on its centre (read-out %r)" % (rest,))
        t.check(all(p[1] == 4 and p[2] == LINE_Z for p in track),
                "the seat kept to the x line all the way back (read-outs %r)" % (track,))

        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)
        spawn = saved_spawn(g)
        print("spawn:", spawn)
        t.check(spawn in [(x, 3, z) for (x, _, z) in SEAT_AT_END],
                "the saved spawn is the seat at the end of the line (%r)" % (spawn,))


run_test(main)

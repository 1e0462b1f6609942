"""A rail loop in a stored flat world: the player lays its last rail (palette side column,
item 69) on the top face of a block, puts the cart on it (the corner button, item 200), walks
into it, drives it round the loop's four corners with W (the read-out follows the seat around),
and leaves it with Space; the world saved on leaving holds the completed loop and the spawn
position where the player got off. A short spur crosses the loop's +x side, so that the cart,
running along z there, passes a four-way crossing: it must keep to its line.

Fixture: ground in rows 0 and 1; a loop of rails (kind 5, face 5) on row 1 around x 124..130,
z 129..134, with one gap at (127, 1, 129) in its near side, and the spur x 129..132 at z 131
crossing the +x side at (130, 1, 131); the eye stored at (128, 3, 128)
looking along +z, and a wall stub at x = 126 that the player strafes against so that the view
ray runs inside cell x = 127 (a whole-number eye would run it along the cells' x edge, where
the pick names the -x face). The view is tilted until the horizon stands near the top of the
window: the ray then meets the top face of the gap's block, 1 to 2 cells ahead.
"""

import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test, wait_until  # noqa: E402
from walk_support import (CART_BUTTON, Font, World, horizon, leave_world, load_stored_world,  # noqa: E402
                          pick_from_palette, read_gz, readout_position, saved_spawn, side_cell,
                          strafe_into_column, tilt_down_to)

X0, X1, Z0, Z1 = 124, 130, 129, 134
GAP = (127, 1, 129)
SPUR = [(129, 1, 131), (131, 1, 131), (132, 1, 131)]  # with the loop's (130, 1, 131): a crossing


def loop_cells():
    cells = [(x, 1, z) for x in range(X0, X1 + 1) for z in (Z0, Z1)]
    cells += [(x, 1, z) for x in (X0, X1) for z in range(Z0 + 1, Z1)]
    return sorted(cells)


def rail_cells():
    return sorted(loop_cells() + SPUR)


def fixture():
    w = World()
    w.fill_rows(1, 1)
    w.set(126, 2, 127, 4)
    w.set(126, 2, 128, 4)
    w.entities = [(x, y, z, 5, 5) for (x, y, z) in rail_cells() if (x, y, z) != GAP]
    w.spawn = (128, 3, 128)
    return w


# The seat's read-out runs round the rectangle x 124..130, z 130..134 (it rounds half a cell
# off the rails). A read-out is placed on the rectangle's nearest side and measured along it in
# the direction the cart travels: near side toward +x, +x side toward +z, far side toward -x,
# -x side toward -z.
SEAT_X0, SEAT_X1, SEAT_Z0, SEAT_Z1 = X0, X1, Z0 + 1, Z1
SIDE_W, SIDE_H = SEAT_X1 - SEAT_X0, SEAT_Z1 - SEAT_Z0
PERIMETER = 2 * (SIDE_W + SIDE_H)
CORNERS = {"-x near": 0, "+x near": SIDE_W, "+x far": SIDE_W + SIDE_H, "-x far": 2 * SIDE_W + SIDE_H}


def loop_position(p):
    x = min(max(p[0], SEAT_X0), SEAT_X1)
    z = min(max(p[2], SEAT_Z0), SEAT_Z1)
    side = min((abs(z - SEAT_Z0), 0), (abs(x - SEAT_X1), 1), (abs(z - SEAT_Z1), 2), (abs(x - SEAT_X0), 3))[1]
    return [x - SEAT_X0, SIDE_W + z - SEAT_Z0, SIDE_W + SIDE_H + SEAT_X1 - x, 2 * SIDE_W + SIDE_H + SEAT_Z1 - z][side]


def corners_passed(before, now):
    """The corners between two looks at the read-out. A busy machine can take few looks while
    the cart runs along a whole side; the cart only runs forward here, so a step back of a cell
    or two is the read-out's rounding, not a lap."""
    arc = (now - before) % PERIMETER
    if arc >= PERIMETER - 2:
        return set()
    return {name for name, at in CORNERS.items() if 0 < (at - before) % PERIMETER <= arc}


def main(t):
    font = Font()
    with Game(t, files=fixture().files()) as g:
        load_stored_world(g)
        # Strafe toward -x until the eye is inside cell x = 127 (the stub stops it there).
        level = strafe_into_column(g, font, "d", 127, "loop")
        start = readout_position(font, level)
        t.check(start == (127, 3, 128), "the strafe took the eye into cell x = 127 (read-out %r)" % (start,))
        print("horizon at the start:", horizon(level))

        # Tilt down until the horizon stands about 50 pixels from the top (about 34 degrees).
        h = tilt_down_to(g, 55)
        t.check(10 <= h <= 60, "the view is tilted onto the gap (horizon at row %d)" % h)

        # Each right-click is followed until the view shows its result (the laid rail, the cart).
        before = pick_from_palette(g, *side_cell(69), name="rail")
        g.press(3)
        t.check(g.wait_view(lambda s: s.difference(before) > 200, "rail-laid") is not None, "the rail shows")
        before = pick_from_palette(g, *CART_BUTTON, name="cart")
        g.press(3)
        t.check(g.wait_view(lambda s: s.difference(before) > 200, "cart-placed") is not None, "the cart shows")

        # Walk into the cart: boarding lifts the eye onto the seat (y 3.7, read as 4) and
        # centres it on the cart's cell.
        boarded = g.hold_until(["w"], lambda s: readout_position(font, s)[1] == 4, "boarded")
        seat = readout_position(font, boarded) if boarded is not None else None
        t.check(seat is not None and seat[1] == 4, "walking into the cart seats the player (read-out %r)" % (seat,))

        # Drive: short pushes on W (each held until the read-out moves on), the read-out
        # followed until the cart has been round.
        track = [seat]
        corners = set()
        along = loop_position(seat) if seat is not None else None
        done = False
        for push in range(40):
            here = track[-1]
            moved = lambda s: None not in readout_position(font, s) and readout_position(font, s) != here
            g.hold_until(["w"], moved, "push")
            for _ in range(8):
                shot = g.screenshot("ride")
                p = readout_position(font, shot)
                if None in p:
                    continue
                track.append(p)
                x, _, z = p
                now = loop_position(p)
                if along is not None:
                    corners |= corners_passed(along, now)
                along = now
                if len(corners) == 4 and x >= 127 and z <= Z0 + 1:
                    done = True
                    break
                time.sleep(0.05)
            if done:
                break
        print("track:", track)
        t.check(len(corners) == 4, "the cart took all four corners (%s)" % sorted(corners))
        # The seat is half a cell off the cart's corner and the read-out rounds. The middle of the
        # loop is never crossed, nor is the spur taken at the crossing.
        inside = [p for p in track if X0 + 2 <= p[0] <= X1 - 1 and Z0 + 2 <= p[2] <= Z1 - 1]
        outside = [p for p in track if not (X0 - 2 <= p[0] <= X1 + 2 and Z0 - 2 <= p[2] <= Z1 + 2)]
        t.check(not inside and not outside and all(p[1] == 4 for p in track),
                "the seat stayed on the loop all the way round (off it: %r)" % (inside + outside,))
        last = track[-1]

        # Friction (3 % a frame) brings the cart to rest: wait until the read-out has stood
        # still over several looks half a second apart.
        still = {"last": last, "same": 0}

        def at_rest():
            p = readout_position(font, g.screenshot())
            still["same"] = still["same"] + 1 if p == still["last"] and None not in p else 0
            still["last"] = p
            return still["same"] >= 4
        t.check(wait_until(at_rest, interval=0.5) is not None, "the cart comes to rest")
        last = still["last"]
        g.screenshot("at-rest")

        # Seated, the read-out shows the seat; getting off moves the eye one cell toward -x and
        # +z (the first free neighbour whose feet are out of the cart's boarding reach). A normal
        # press of Space, held over several frames, leaves the cart for good.
        seated = (last[0], last[2])
        g.key("space")
        def got_off(s):
            p = readout_position(font, s)
            return None not in p and (p[0], p[2]) != seated
        off = g.wait_view(got_off, "left-cart")
        after = [readout_position(font, off)] if off is not None else [last]
        for _ in range(5):  # and there the player stays
            time.sleep(0.2)
            after.append(readout_position(font, g.screenshot("left-cart")))
        print("seat at rest:", last, "after Space:", after)
        t.check((after[-1][0], after[-1][2]) != seated,
                "Space puts the player down beside the cart, and there the player stays (read-outs %r)" % (after,))
        if (after[-1][0], after[-1][2]) == seated:
            # Back on the seat: leave with a press short enough for one frame at most to see.
            for _ in range(20):
                g.key("space", hold=0.008)
                if g.wait_view(got_off, "short-space", timeout=3) is not None:
                    break
        # A held Space may have jumped the player off the cart: wait until the eye has come to
        # rest before leaving, so the spawn is the rest point. The read-out rounds, so it can
        # stand still for a few looks while the eye falls through its last half unit: at rest
        # is the same read-out in three looks a fifth of a second apart with the view unchanged
        # between them (a falling eye moves the horizon and the whole ground).
        looks = []  # the last three (read-out, screenshot)

        def unchanged(a, b):
            d = a.difference(b)
            return d is not None and d < 200

        def at_rest(s):
            looks.append((readout_position(font, s), s))
            del looks[:-3]
            if len(looks) < 3:
                return False
            (p1, s1), (p2, s2), (p3, s3) = looks
            return None not in p3 and p1 == p2 == p3 and unchanged(s2, s1) and unchanged(s3, s2)
        g.wait_view(at_rest, "off-the-cart", interval=0.2)
        final = looks[-1][0]
        t.check((final[0], final[2]) != seated, "off the cart, beside its seat (%r)" % (final,))

        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)

        raw = read_gz(g, "World1.dump.entities.gz")
        records = sorted(struct.unpack("<5i", raw[i:i + 20]) for i in range(0, len(raw), 20))
        t.check(records == sorted((x, y, z, 5, 5) for x, y, z in rail_cells()),
                "the saved loop is whole: the laid rail closed the gap")
        # Getting off puts the eye one cell toward -x and +z of the seat; the read-out rounds,
        # the spawn file truncates.
        spawn = saved_spawn(g)
        print("spawn:", spawn, "seat at rest:", last, "off the cart:", final)
        t.check(spawn[1] == 3 and abs(spawn[0] - (last[0] - 1)) <= 1 and abs(spawn[2] - (last[2] + 1)) <= 1
                and abs(spawn[0] - final[0]) <= 1 and abs(spawn[2] - final[2]) <= 1,
                "the saved spawn is where the player got off, beside the seat")


run_test(main)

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

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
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


def cell(state):
    """The eye's cell as the read-out shows it (rounded)."""
    return tuple(round(v) for v in state["eye"])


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
        g.hold_keys_until(["w"], lambda s: s["inCart"], "walking into the cart seats the player")
        # The cart may roll on for a few frames after the boarding: the seat is judged once the
        # reported eye stands still, so the picture and the report show the same frame's cell.
        seat = cell(g.wait_still("the cart at rest with the player seated"))
        boarded = g.screenshot("boarded")
        t.check(seat[1] == 4 and readout_position(font, boarded) == seat,
                "on the seat, the read-out shows it (%r, read-out %r)" % (seat, readout_position(font, boarded)))

        # Drive: short pushes on W (each held until the seat has moved on a cell), every frame's
        # seat followed until the cart has been round.
        track = [seat]
        ride = {"corners": set(), "along": loop_position(seat), "done": False}

        def follow(s):
            """Takes in one frame's seat; true once the cart has been round to the gap."""
            p = cell(s)
            if p != track[-1]:
                track.append(p)
                now = loop_position(p)
                ride["corners"] |= corners_passed(ride["along"], now)
                ride["along"] = now
            ride["done"] = len(ride["corners"]) == 4 and p[0] >= 127 and p[2] <= Z0 + 1
            return ride["done"]

        for push in range(40):
            here = track[-1]
            g.hold_keys_until(["w"], lambda s: follow(s) or cell(s) != here, "a push on W moves the cart on")
            if ride["done"]:
                break
            # The cart runs on until friction stops it, or until it has been round.
            coasting = []

            def stopped_or_round(s):
                coasting.append(s["eye"])
                return follow(s) or (len(coasting) >= 3 and coasting[-1] == coasting[-2] == coasting[-3])
            g.wait_state(stopped_or_round, "the cart coasts to a stop")
            if ride["done"]:
                break
        corners = ride["corners"]
        print("track:", track)
        t.check(len(corners) == 4, "the cart took all four corners (%s)" % sorted(corners))
        # The seat is half a cell off the cart's corner and the read-out rounds. The middle of the
        # loop is never crossed, nor is the spur taken at the crossing.
        inside = [p for p in track if X0 + 2 <= p[0] <= X1 - 1 and Z0 + 2 <= p[2] <= Z1 - 1]
        outside = [p for p in track if not (X0 - 2 <= p[0] <= X1 + 2 and Z0 - 2 <= p[2] <= Z1 + 2)]
        t.check(not inside and not outside and all(p[1] == 4 for p in track),
                "the seat stayed on the loop all the way round (off it: %r)" % (inside + outside,))

        # Friction (3 % a frame) brings the cart to rest.
        last = cell(g.wait_still("the cart comes to rest", frames=10, keys=("eye",)))
        t.check(readout_position(font, g.screenshot("at-rest")) == last, "at rest, the read-out shows the seat")

        # Seated, the read-out shows the seat; getting off moves the eye one cell toward -x and
        # +z (the first free neighbour whose feet are out of the cart's boarding reach). A normal
        # press of Space, held over several frames, leaves the cart for good.
        seated = (last[0], last[2])
        g.key("space")
        g.wait_state(lambda s: not s["inCart"], "Space puts the player down beside the cart")
        g.wait_frames(20, "twenty frames beside the cart")
        if g.state()["inCart"]:
            # Back on the seat: leave with a press short enough for one frame at most to see.
            for _ in range(20):
                g.key("space", hold=0.008)
                if g.wait_state(lambda s: not s["inCart"], "a short press of Space", timeout=3, required=False):
                    g.wait_frames(20, "twenty frames beside the cart")
                    if not g.state()["inCart"]:
                        break
        t.check(not g.state()["inCart"], "off the cart, the player stays off")
        # A held Space may have jumped the player off the cart: the eye comes to rest before
        # leaving, so the spawn is the rest point.
        g.wait_state(lambda s: not s["falling"] and not s["rising"], "the eye on the ground")
        final = cell(g.wait_still("off the cart, at rest", keys=("eye",)))
        off = g.screenshot("off-the-cart")
        t.check((final[0], final[2]) != seated and readout_position(font, off) == final,
                "off the cart, beside its seat, as the read-out shows (%r, read-out %r)"
                % (final, readout_position(font, off)))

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

"""A walk through a new flat world with real keys and mouse: walking, jumping, flying, the
palette, placing and removing blocks, a ladder climbed onto a pillar, a door closed and opened
and walked through; then the world files must hold exactly what was built.

The heads-up display's read-out ("x", "y", "z" lines, white text) tells whether the eye moved:
its white pixels are compared, not decoded. Exact positions come from the files the game writes
when it leaves the world.
"""

import gzip
import math
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test, wait_until  # noqa: E402
import walk_support  # noqa: E402

W, H = 800, 480
WHITE = (255, 255, 255)

# Read-out lines (window pixels, origin top-left): 10 pixels high, from x = 82.
READOUT = {"x": (82, 30, 160, 40), "y": (82, 50, 160, 60), "z": (82, 70, 160, 80),
           "fps": (82, 10, 160, 20)}


def readout(shot, axis):
    """The white text pixels of one read-out line, as a set of positions."""
    x0, y0, x1, y1 = READOUT[axis]
    return frozenset((x, y) for y in range(y0, y1) for x in range(x0, x1) if shot.pixel(x, y) == WHITE)


def look(g, dy, times, pause=0.03):
    """Vertical mouse motion in small steps (positive dy looks down)."""
    for _ in range(times):
        g.move_relative(0, dy)
        time.sleep(pause)


def horizon_row(shot, x=200):
    """The first row from the top where the clear sky ends in column x (None if it does not)."""
    for y in range(0, H):
        r, gr, b = shot.pixel(x, y)
        if b < 222:
            return y if y > 0 else None
    return None


def measured_pitch(shot):
    """Degrees below the horizontal, from the row where the sky ends; None when the horizon is
    out of the window (then the sign tells which way: +90 looking down, -90 looking up)."""
    row = horizon_row(shot)
    if row is None:
        return -90.0 if shot.pixel(200, H - 100)[2] >= 222 else 90.0
    # The horizon of the flat world sits 3 rows below the window centre when level.
    return math.degrees(math.atan((H / 2 + 3 - row) * math.tan(math.radians(40)) / (H / 2)))


def set_pitch(g, t, degrees_down, tolerance=6.0):
    """Turns the view to about `degrees_down` (-35..35) below the horizontal, measured from the
    horizon of the flat world on screen. The mouse turns by motion times the frame time, so on a
    busy machine the turn per pixel changes from frame to frame: the rate is re-estimated from
    every step (smoothed, so that one long frame does not mislead it), a step sends at most
    MOST_PIXELS, and with the horizon out of the window the view creeps back in short steps
    instead of a turn judged from a pitch it cannot see."""
    per_pixel = 0.00025 * 17 * 57.29578  # degrees per pixel at a typical frame time
    shrink = 1  # divides the motion after a step that turned nothing
    creep = 4   # pixels of a step while the horizon is out of the window, doubled up to 24
    measured = measured_pitch(g.screenshot())
    for _ in range(80):
        error = degrees_down - measured
        if abs(measured) < 80 and abs(error) <= tolerance:
            return True
        if abs(measured) >= 80:
            creep = min(creep * 2, 24)
            pixels = creep if error > 0 else -creep
        else:
            creep = 4
            wanted = max(-20.0, min(20.0, 0.6 * error))
            pixels = int(round(wanted / per_pixel / shrink)) or (1 if error > 0 else -1)
            pixels = max(-MOST_PIXELS, min(MOST_PIXELS, pixels))
        for part in (pixels // 2, pixels - pixels // 2):  # spread over frames
            if part:
                look(g, part, 1, pause=0.05)
        # Judge the turn once frames have read all the motion and the view has come to rest: a
        # frame of a busy machine is long, and a look taken before the game has read the motion
        # would teach the wrong rate, or pass a pitch that the rest of the motion then spoils
        # (a stalled game shows the same picture twice, which looks settled).
        frames_pass(g, 3)
        view = g.wait_view(settled(g)) or g.screenshot()
        before, measured = measured, measured_pitch(view)
        if abs(before) < 80 and abs(measured) < 80 and abs(measured - before) > 0.5:
            seen = max(0.05, min(5.0, (measured - before) / pixels))
            per_pixel = math.sqrt(per_pixel * seen)
            shrink = 1
        elif abs(before) < 80 and abs(measured - before) <= 0.5:
            # Nothing turned. On a slow frame a long motion turns past straight up or down, and
            # the camera refuses such a turn whole: move less next time.
            shrink = min(shrink * 2, 64)
    return t.check(False, "the view could be turned to about %s degrees down" % degrees_down)


MOST_PIXELS = 24  # about 6 degrees at a typical frame time, under 80 on the slowest seen


def tap(g, key, seconds=0.03):
    g.key_down(key)
    time.sleep(seconds)
    g.key_up(key)
    time.sleep(0.15)


def step_to_cell_middle(g, t):
    """Short sneaking steps forward until the z read-out changes: it rounds, so the eye has
    just passed the middle of a cell, well away from the cell's edges (sneaking, even a long
    frame of a busy machine moves the eye only a quarter as far)."""
    z0 = readout(g.screenshot(), "z")
    z, seconds = z0, 0.03
    g.key_down("shift")
    try:
        for _ in range(120):
            tap(g, "w", seconds)
            before, z = z, readout(g.screenshot(), "z")
            if z != z0:
                return True
            if z == before:
                seconds = min(0.15, seconds + 0.01)  # the tap fell between frames
    finally:
        g.key_up("shift")
    return t.check(False, "short steps reach the middle of a cell")


def step_until_fall(g, t, high_y):
    """Short steps forward until the height read-out drops: the eye has just passed the edge
    of the block it stood on."""
    seconds = 0.04
    for _ in range(40):
        tap(g, "w", seconds)
        if readout(g.screenshot(), "y") != high_y:
            return True
        seconds = min(0.1, seconds + 0.01)
    return t.check(False, "short steps lead off the edge")


def is_brick(p):
    """Brick red or its grey mortar; grass, fogged ground and sky all have more green than red."""
    r, gr, b = p
    return r >= gr - 3 and b <= r + 15


def distance_to_face(shot, row=300):
    """Distance from the eye to a one-unit-wide brick face straight ahead (level view), from the
    width of the unbroken span it covers through the window's centre column on a row below the
    centre (the held item in the lower right corner is brown as well, and on its way up after
    a pick it reaches into that row)."""
    if not is_brick(shot.pixel(W // 2, row)):
        return None
    left, right = W // 2, W // 2
    while left > 0 and is_brick(shot.pixel(left - 1, row)):
        left -= 1
    while right < W - 1 and is_brick(shot.pixel(right + 1, row)):
        right += 1
    half = (right - left + 1) / 2.0
    return (W / 2) * (1.0 / math.tan(math.radians(40))) / (W / H) * 0.5 / half


def open_palette_and_pick(g, t, x, y, name):
    """Return, the palette waited for, the click, the closed palette waited for; returns the
    palette's screenshot and the view after the pick."""
    before = g.screenshot()
    g.key("Return")
    shot = g.wait_view(walk_support.palette_open(before), "palette-" + name) or g.screenshot("palette-" + name)
    g.click_at(x, y)
    after = g.wait_view(walk_support.palette_open(shot), "held-" + name) or g.screenshot("held-" + name)
    return shot, after


FONT = None


def position(shot):
    """(x, y, z) of the eye from the read-out, rounded to whole units (None where unreadable)."""
    global FONT
    FONT = FONT or walk_support.Font()
    return walk_support.readout_position(FONT, shot)


def axis_at_least(axis, value):
    return lambda s: position(s)[axis] is not None and position(s)[axis] >= value


def reads(axis, pixels):
    """The read-out line `axis` shows exactly these white pixels."""
    return lambda s: readout(s, axis) == pixels


def reads_not(axis, pixels):
    return lambda s: len(readout(s, axis)) > 0 and readout(s, axis) != pixels


def settled(g, quiet=0.005):
    """A predicate for wait_view: the view has stopped changing between two looks (the frame
    rate read-out changes a few pixels at most)."""
    seen = {"last": None}

    def still(s):
        last, seen["last"] = seen["last"], s
        return last is not None and s.difference(last) < quiet * W * H
    return still


def hold_until_stopped(g, keys, axis, quiet=20):
    """Holds keys until the read-out of `axis` has stood still over `quiet` frames (each seen
    by a change of the FPS line: a frame of a busy machine is long, and walking on it would
    move the eye the further), so the player walked into something; returns that view."""
    state = {"last": None, "fps": None, "frames": 0}

    def stopped(shot):
        value, fps = position(shot)[axis], readout(shot, "fps")
        if value != state["last"] or value is None:
            state.update(last=value, fps=fps, frames=0)
        elif fps != state["fps"]:
            state.update(fps=fps, frames=state["frames"] + 1)
        return state["frames"] >= quiet
    return g.hold_until(keys, stopped)


def frames_pass(g, frames=20):
    """Waits until the game has drawn `frames` more frames, each seen by a change of the FPS
    line; True when it did."""
    state = {"fps": None, "frames": -1}

    def counted():
        fps = readout(g.grab() or g.screenshot(), "fps")
        if fps != state["fps"]:
            state.update(fps=fps, frames=state["frames"] + 1)
        return state["frames"] >= frames
    return wait_until(counted, interval=0.02) is not None


def start_flat_world(g):
    """Splash, main page, "New World", "Flat", "Conservative", each page waited for as
    predicted; returns the first view once the eye has landed (the height read-out has come
    down from five above the ground and stands still)."""
    font = walk_support.Font()
    shot = walk_support.new_flat_world(g, font)
    seen = {"last": readout(shot, "y"), "same": 0}

    def landed(s):
        y = readout(s, "y")
        high = walk_support.readout_position(font, s)[1]
        seen["same"] = seen["same"] + 1 if y == seen["last"] else 0
        seen["last"] = y
        return high is not None and high <= 4 and seen["same"] >= 3
    return g.wait_view(landed, "start", interval=0.2) or g.screenshot("start")


def decompress(g, name):
    with open(g.path(name), "rb") as f:
        return gzip.decompress(f.read())


def main(t):
    # Night and animals switched off ("toggles.settings": nightOff, animalsOff, soundOff): the
    # sky keeps its colour for the horizon measurement and no animal takes a click meant for a
    # block.
    toggles = gzip.compress(bytes([1, 1, 0]))
    with Game(t, files={"toggles.settings.gz": toggles}) as g:
        start = start_flat_world(g)
        rest_y = readout(start, "y")
        t.check(len(rest_y) > 0, "the height read-out shows")
        light = start.count(lambda p: min(p) > 240, (384, 224, 416, 256))
        t.check(light > 40, "the crosshair is drawn at the window centre")

        # --- walking -----------------------------------------------------------------------
        z0 = readout(start, "z")
        firsts = []

        def two_steps_on(s):
            z = readout(s, "z")
            if z != z0 and z not in firsts:
                firsts.append(z)
            return len(firsts) >= 2
        walked = g.hold_until(["w"], two_steps_on, "walked-forward")
        z1 = readout(walked, "z") if walked is not None else z0
        back = g.hold_until(["s"], reads_not("z", z1), "walked-back")
        z2 = readout(back, "z") if back is not None else z1
        t.check(z1 != z0 and z2 != z1 and z2 != z0, "W and S move the eye along z")
        t.check(readout(g.screenshot(), "x") == readout(start, "x"), "walking along the view keeps x")

        # --- jumping -----------------------------------------------------------------------
        g.key("space")
        t.check(g.wait_view(reads_not("y", rest_y), "jump") is not None, "a jump lifts the eye")
        t.check(g.wait_view(reads("y", rest_y), "jump-landed") is not None, "the jump lands back on the ground")

        # --- flying up and landing --------------------------------------------------------
        look(g, -20, 5)  # look up about 25 degrees
        g.key("f")
        rose = g.hold_until(["w"], reads_not("y", rest_y), "flying-up")
        t.check(rose is not None, "F starts flying: walking toward the sky rises")
        high = readout(rose, "y") if rose is not None else rest_y
        higher = g.hold_until(["w"], reads_not("y", high), "flying")
        t.check(higher is not None and readout(higher, "y") != rest_y, "flying keeps the eye up")
        g.key("f")
        t.check(g.wait_view(reads("y", rest_y), "flown-and-landed") is not None, "F again: the player falls")
        t.check(readout(g.screenshot(), "y") == rest_y, "the fall lands on the ground")

        # --- the palette ------------------------------------------------------------------
        icon_before = g.screenshot().colours((4, 4, 68, 68))
        palette, held = open_palette_and_pick(g, t, 160 + 4 * 60 + 30, 30, "bricks")  # item 4
        t.check(palette.difference(start) > 0.3 * W * H, "Return opens the palette over the view")
        t.check(held.colours((4, 4, 68, 68)) != icon_before, "picking a tile changes the selection icon")
        t.check(held.difference(palette) > 0.3 * W * H, "the palette closes after the pick")

        # --- placing and removing: two pillars built under the feet -------------------------
        # Pillar B first, then pillar A further on; B later stops the player at a known
        # distance in front of A. Each right-click is followed until the read-out shows its
        # effect.
        step_to_cell_middle(g, t)
        look(g, 20, 30)  # straight down (the pitch stops there)
        look(g, 6, 10)
        y_ground = readout(g.wait_view(settled(g)) or g.screenshot(), "y")
        z_b = position(g.screenshot())[2]
        g.press(3)  # right button: a block under the feet lifts the player onto it
        lifted = g.wait_view(reads_not("y", y_ground))
        y_one = readout(lifted, "y") if lifted is not None else y_ground
        g.press(3)
        highlight = g.wait_view(lambda s: readout(s, "y") not in (y_ground, y_one), "highlight")
        y_two = readout(highlight, "y") if highlight is not None else y_one
        t.check(len({y_ground, y_one, y_two}) == 3, "each block put under the feet lifts the eye")
        g.press(1)  # left button: the top block goes
        cloud = g.screenshot("removal-cloud")
        dropped = g.wait_view(reads("y", y_one))
        t.check(dropped is not None, "removing the block underfoot drops the eye by one")
        after_cloud = g.wait_view(settled(g), "removal-done") or g.screenshot("removal-done")
        t.check(cloud.difference(after_cloud) > 0, "the removal shows a cloud that then vanishes")
        g.press(3)
        t.check(g.wait_view(reads("y", y_two)) is not None, "the block is put back")

        # Off the front of B (let go as the fall begins, so the fall carries the player no
        # further) and on until A's cell lies two beyond the cell in front of B: walking back,
        # B then stops the player about 1.7 units from A's face.
        t.check(g.hold_until(["w"], reads_not("y", y_two)) is not None, "walking off pillar B")
        t.check(g.wait_view(reads("y", rest_y)) is not None, "down on the ground beyond pillar B")
        # Sneaking: a long frame of a busy machine carries the player a quarter as far.
        g.hold_until(["shift", "w"], axis_at_least(2, (z_b or 0) + 2))
        step_to_cell_middle(g, t)
        z_a = position(g.screenshot())[2]  # just past the middle of A's cell: A's z + 1
        g.press(3)
        g.wait_view(reads_not("y", rest_y))
        g.press(3)
        t.check(g.wait_view(reads("y", y_two), "pillar-a") is not None, "standing on pillar A")
        # A second column right behind A makes its top two cells deep: off A's front, then back
        # until A stops the player, in the cell in front of A (the read-out shows A's z + 1).
        step_until_fall(g, t, y_two)
        g.wait_view(reads("y", rest_y))
        g.hold_until(["shift", "s"], lambda s: position(s)[2] is not None and position(s)[2] <= (z_a or 0))
        # The read-out shows the ground's height for the last half unit of the fall: a press
        # then puts the block two cells below the eye, under the falling feet, and lifts no one.
        g.wait_view(settled(g), "landed-before-a2")
        g.press(3)
        g.wait_view(reads_not("y", rest_y))
        g.press(3)
        t.check(g.wait_view(reads("y", y_two), "pillar-a2") is not None, "standing on the second column of A")

        # --- a ladder on pillar A, climbed ----------------------------------------------------
        # Back over A, off its back and on until B stops the player.
        g.hold_until(["s"], reads("y", rest_y))
        stopped = hold_until_stopped(g, ["s"], 2)
        t.check(stopped is not None and readout(stopped, "y") == rest_y, "on the ground between the pillars")
        # The level view meets A's upper block; a ray one unit lower at A's face its lower one.
        open_palette_and_pick(g, t, 773, 135, "ladder")  # item 64
        set_pitch(g, t, 0, tolerance=3)
        d = distance_to_face(g.screenshot("facing-a"))
        print("distance to pillar A: %s" % d)
        t.check(d is not None and 1.0 < d < 4.5, "pillar A stands a few units ahead")
        before = g.screenshot()
        g.press(3)
        g.wait_view(lambda s: s.difference(before) > 200)
        set_pitch(g, t, math.degrees(math.atan(1.0 / (d or 2.0))), tolerance=4)
        before = g.screenshot()
        g.press(3)
        g.wait_view(lambda s: s.difference(before) > 200, "ladders")
        # Walk into the ladder (it is grabbed) and climb; off the top, sneak onto the two-cell
        # top: sneaking stops at its far edge.
        climbing = g.hold_until(["w"], reads_not("y", rest_y), "climbing")
        t.check(climbing is not None, "walking into the ladder climbs it")
        # On the top, a cell on from the ladder (the sneak keeps the player from the far edge).
        z_ladder = position(climbing)[2] if climbing is not None else None

        def held_on_top(s):
            z = position(s)[2]
            return readout(s, "y") == y_two and z is not None and z_ladder is not None and z >= z_ladder + 1
        on_top = g.hold_until(["shift", "w"], held_on_top, "on-the-pillar")
        t.check(on_top is not None, "the ladder leads onto the top of the pillar")

        # --- a door: placed, closed against the player, opened and walked through ------------
        g.hold_until(["w"], reads("y", rest_y))  # off the far side
        z_off = position(g.screenshot())[2]
        g.hold_until(["w"], axis_at_least(2, (z_off or 0) + 2))
        set_pitch(g, t, 30)  # the ground two or three cells ahead
        open_palette_and_pick(g, t, 773, 20, "door")  # item 70
        before = g.screenshot()
        g.press(3)
        g.wait_view(lambda s: s.difference(before) > 200, "door-closed")
        stopped = hold_until_stopped(g, ["w"], 2)
        zc = readout(stopped or g.screenshot(), "z")
        g.key_down("w")  # pushing on over many frames changes nothing
        try:
            pushed = frames_pass(g)
        finally:
            g.key_up("w")
        t.check(pushed and readout(g.screenshot(), "z") == zc, "the closed door stops the player")
        before = g.screenshot()
        g.press(3)  # toggle it open
        g.wait_view(lambda s: s.difference(before) > 200, "door-open")
        z_door = position(g.screenshot())[2]
        through = g.hold_until(["w"], axis_at_least(2, (z_door or 0) + 2), "through-the-door")
        t.check(through is not None and readout(through, "z") != zc, "the open door lets the player through")

        walk_support.leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)

        # --- the files ---------------------------------------------------------------------
        names = g.files()
        for n in ("World1.dump.gz", "World1.dump.edescr.gz", "World1.dump.entities.gz", "World1.dump.spawnpos.gz"):
            t.check(n in names, n + " written")
        image = decompress(g, "World1.dump.gz")
        t.check(len(image) == 256 * 64 * 256, "the world image holds every cell")
        changed = {}
        for x in range(256):
            for y in range(64):
                row = image[x * 16384 + y * 256:x * 16384 + y * 256 + 256]
                flat = 1 if y <= 1 else 0
                if row.count(flat) != 256:
                    for z in range(256):
                        if row[z] != flat:
                            changed[(x, y, z)] = row[z]
        print("changed cells:", changed)
        bricks = sorted((p[2], p[1], p[0]) for p, v in changed.items() if v == 5)  # (z, y, x)
        door = sorted(p for p, v in changed.items() if v == 255)
        t.check(len(changed) == 8, "exactly the pillars and the door changed the world")
        zs = sorted({b[0] for b in bricks})
        t.check(len(bricks) == 6 and all(b[2] == 128 for b in bricks) and [b[1] for b in bricks] == [2, 3] * 3
                and len(zs) == 3 and zs[1] - zs[0] >= 2 and zs[2] == zs[1] + 1,
                "pillar B and, a gap further on, the two columns of A, all two blocks high")
        t.check(len(door) == 2 and [p[1] for p in door] == [2, 3] and door[0][2] == door[1][2], "a two-cell door")
        count = struct.unpack("<i", decompress(g, "World1.dump.edescr.gz"))[0]
        raw = decompress(g, "World1.dump.entities.gz")
        records = [struct.unpack("<5i", raw[i:i + 20]) for i in range(0, len(raw), 20)]
        print("entities:", records)
        t.check(count == 3 and len(records) == 3, "three entity records")
        if len(zs) == 3 and door:
            za, zd = zs[1], door[0][2]
            ladders = sorted(r for r in records if r[3] == 0)
            doors = [r for r in records if r[3] in (6, 7, 8, 9)]
            t.check(ladders == [(128, 2, za, 0, 1), (128, 3, za, 0, 1)], "ladders on pillar A's -z faces")
            t.check(len(doors) == 1 and doors[0][:4] == (128, 2, zd, 9), "the door stands open (kind 9)")
            spawn = struct.unpack("<3i", decompress(g, "World1.dump.spawnpos.gz"))
            print("spawn:", spawn)
            t.check(spawn[0] == 128 and spawn[1] == 3 and spawn[2] > zd, "the eye ended beyond the door")


if __name__ == "__main__":
    run_test(main)

"""A walk through a new flat world with real keys and mouse: walking, jumping, flying, the
palette, placing and removing blocks, a ladder climbed onto a pillar, a door closed and opened
and walked through; then the world files must hold exactly what was built.

The game's report of itself says when to look and when to let go of a key (the eye landed, a
cell passed, the view turned); the heads-up display's read-out ("x", "y", "z" lines, white
text) shows the player that the eye moved: its white pixels are compared, not decoded. Exact
positions come from the files the game writes when it leaves the world.
"""

import gzip
import math
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
import route  # noqa: E402  (puts the menu tests' folder on the path)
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


def set_pitch(g, t, degrees_down, tolerance=1.0):
    """Turns the view to `degrees_down` (-35..35) below the horizontal, as the game reports
    its pitch; fails the walk when it cannot."""
    got = route.set_pitch(g, degrees_down, tolerance)
    return got is not None or t.check(False, "the view could be turned to %s degrees down (at %.1f)"
                                      % (degrees_down, -g.state()["pitch"]))


def eye(g):
    return g.state()["eye"]


def step_to_cell_middle(g, t):
    """Sneaks forward until the rounded z of the eye changes, as the read-out shows it: the eye
    has just passed the middle of a cell, well away from the cell's edges (sneaking, the frames
    until the key is let go move the eye little)."""
    z0 = round(eye(g)[2])
    g.hold_keys_until(["shift", "w"], lambda s: round(s["eye"][2]) != z0, "short steps reach the middle of a cell")
    return g.wait_still("at rest in the middle of a cell", keys=("eye",))


def step_until_fall(g, t):
    """Forward until the eye begins to fall: it has just passed the edge of the block it stood
    on; the key is let go then, so the fall carries it no further."""
    g.hold_keys_until(["w"], lambda s: s["falling"], "forward off the edge")
    return land(g)


def land(g, what="landed"):
    """Waits until the eye stands on the ground (no fall, the eye at rest)."""
    g.wait_state(lambda s: not s["falling"] and not s["rising"], what)
    return g.wait_still(what, keys=("eye",))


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


def hold_until_stopped(g, keys, axis, frames=10):
    """Holds keys until the eye's `axis` has not moved over `frames` frames: the player walked
    into something. Returns the view then."""
    seen = []

    def stopped(s):
        seen.append(s["eye"][axis])
        return len(seen) > frames and len(set(seen[-frames:])) == 1
    g.hold_keys_until(keys, stopped, "walked into something along axis %d" % axis)
    return g.screenshot()


def start_flat_world(g):
    """Splash, main page, "New World", "Flat", "Conservative", each page waited for as
    predicted; returns the first view once the eye has landed (it comes down from five above
    the ground)."""
    walk_support.new_flat_world(g, walk_support.Font())
    land(g, "the eye lands on the new world's ground")
    return g.screenshot("start")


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
        rest = g.state()["eye"]
        z0 = readout(start, "z")
        g.hold_keys_until(["w"], lambda s: round(s["eye"][2]) >= round(rest[2]) + 2, "W walks two cells on")
        at = g.wait_still("at rest after walking", keys=("eye",))["eye"]
        z1 = readout(g.screenshot("walked-forward"), "z")
        g.hold_keys_until(["s"], lambda s: round(s["eye"][2]) <= round(at[2]) - 1, "S walks a cell back")
        g.wait_still("at rest after walking back", keys=("eye",))
        back = g.screenshot("walked-back")
        z2 = readout(back, "z")
        t.check(z1 != z0 and z2 != z1 and z2 != z0, "W and S move the eye along z, as the read-out shows")
        t.check(readout(back, "x") == readout(start, "x"), "walking along the view keeps x")

        # --- jumping -----------------------------------------------------------------------
        g.key("space")
        g.wait_state(lambda s: s["eye"][1] >= rest[1] + 0.5, "a jump lifts the eye")
        land(g, "the jump lands back on the ground")
        t.check(readout(g.screenshot("jump-landed"), "y") == rest_y, "after the jump the read-out shows the ground")

        # --- flying up and landing --------------------------------------------------------
        look(g, -20, 5)  # look up about 25 degrees
        g.wait_still("looking up")
        g.key("f")
        g.wait_state(lambda s: s["flying"], "F starts flying")
        g.hold_keys_until(["w"], lambda s: s["eye"][1] >= rest[1] + 2, "flying, walking toward the sky rises")
        rose = g.screenshot("flying")
        t.check(readout(rose, "y") != rest_y, "flying keeps the eye up, as the read-out shows")
        g.key("f")
        g.wait_state(lambda s: not s["flying"], "F again ends flying")
        land(g, "the player falls back to the ground")
        t.check(readout(g.screenshot("flown-and-landed"), "y") == rest_y, "the fall lands on the ground")

        # --- the palette ------------------------------------------------------------------
        icon_before = g.screenshot().colours((4, 4, 68, 68))
        palette, held = open_palette_and_pick(g, t, 160 + 4 * 60 + 30, 30, "bricks")  # item 4
        t.check(palette.difference(start) > 0.3 * W * H, "Return opens the palette over the view")
        t.check(held.colours((4, 4, 68, 68)) != icon_before, "picking a tile changes the selection icon")
        t.check(held.difference(palette) > 0.3 * W * H, "the palette closes after the pick")
        t.check(g.state()["item"] == 4, "bricks are the held item")

        def build_under_feet():
            """A right click puts a block under the feet: the eye goes up a cell."""
            low = g.state()["eye"][1]
            g.press(3)
            g.wait_state(lambda s: s["eye"][1] >= low + 0.9, "a block under the feet lifts the eye")
            return land(g, "standing on the new block")

        # --- placing and removing: two pillars built under the feet -------------------------
        # Pillar B first, then pillar A further on; B later stops the player at a known
        # distance in front of A. Each click is followed until the eye has gone up or down.
        step_to_cell_middle(g, t)
        look(g, 20, 30)  # straight down (the pitch stops there)
        look(g, 6, 10)
        down = g.wait_still("looking straight down")
        y_ground = readout(g.screenshot(), "y")
        z_b = round(down["eye"][2])
        build_under_feet()
        y_one = readout(g.screenshot(), "y")
        build_under_feet()
        y_two = readout(g.screenshot("highlight"), "y")
        t.check(len({y_ground, y_one, y_two}) == 3, "each block put under the feet lifts the eye")
        high = g.state()["eye"][1]
        g.press(1)  # left button: the top block goes
        g.wait_state(lambda s: s["clouds"] > 0, "the removal starts a cloud")
        cloud = g.screenshot("removal-cloud")
        g.wait_state(lambda s: s["eye"][1] <= high - 0.9, "removing the block underfoot drops the eye")
        land(g)
        g.wait_state(lambda s: s["clouds"] == 0, "the cloud vanishes")
        after_cloud = g.screenshot("removal-done")
        t.check(readout(after_cloud, "y") == y_one, "removing the block underfoot drops the eye by one")
        t.check(cloud.difference(after_cloud) > 0, "the removal shows a cloud that then vanishes")
        build_under_feet()
        t.check(readout(g.screenshot(), "y") == y_two, "the block is put back")

        # Off the front of B (let go as the fall begins, so the fall carries the player no
        # further) and on until A's cell lies two beyond the cell in front of B: walking back,
        # B then stops the player about 1.7 units from A's face.
        step_until_fall(g, t)
        t.check(readout(g.screenshot(), "y") == rest_y, "down on the ground beyond pillar B")
        # Sneaking: the frames until the keys are let go carry the player a quarter as far.
        g.hold_keys_until(["shift", "w"], lambda s: round(s["eye"][2]) >= z_b + 2, "sneaking on past pillar B")
        z_a = round(step_to_cell_middle(g, t)["eye"][2])  # just past the middle of A's cell: A's z + 1
        build_under_feet()
        build_under_feet()
        t.check(readout(g.screenshot("pillar-a"), "y") == y_two, "standing on pillar A")
        # A second column right behind A makes its top two cells deep: off A's front, then back
        # until A stops the player, in the cell in front of A (its rounded z is A's z + 1).
        step_until_fall(g, t)
        g.hold_keys_until(["shift", "s"], lambda s: round(s["eye"][2]) <= z_a, "sneaking back to pillar A")
        land(g, "landed in front of A")
        build_under_feet()
        build_under_feet()
        t.check(readout(g.screenshot("pillar-a2"), "y") == y_two, "standing on the second column of A")

        # --- a ladder on pillar A, climbed ----------------------------------------------------
        # Back over A, off its back and on until B stops the player.
        top = g.state()["eye"][1]
        g.hold_keys_until(["s"], lambda s: s["eye"][1] < top - 0.1 or s["falling"], "back over A and off it")
        land(g)
        stopped = hold_until_stopped(g, ["s"], 2)
        t.check(readout(stopped, "y") == rest_y, "on the ground between the pillars")
        # The level view meets A's upper block; a ray one unit lower at A's face its lower one.
        open_palette_and_pick(g, t, 773, 135, "ladder")  # item 64
        set_pitch(g, t, 0)
        d = distance_to_face(g.screenshot("facing-a"))
        print("distance to pillar A: %s" % d)
        t.check(d is not None and 1.0 < d < 4.5, "pillar A stands a few units ahead")
        before = g.screenshot()
        g.press(3)
        g.wait_view(lambda s: s.difference(before) > 200)
        set_pitch(g, t, math.degrees(math.atan(1.0 / (d or 2.0))))
        before = g.screenshot()
        g.press(3)
        g.wait_view(lambda s: s.difference(before) > 200, "ladders")
        # Walk into the ladder (it is grabbed) and climb; off the top, sneak onto the two-cell
        # top: sneaking stops at its far edge.
        g.hold_keys_until(["w"], lambda s: s["onLadder"] and s["eye"][1] >= rest[1] + 0.5, "walking into the ladder climbs it")
        z_ladder = round(g.state()["eye"][2])
        # On the top, a cell on from the ladder (the sneak keeps the player from the far edge).
        g.hold_keys_until(["shift", "w"], lambda s: not s["onLadder"] and abs(s["eye"][1] - top) < 0.01
                          and round(s["eye"][2]) >= z_ladder + 1, "the ladder leads onto the top of the pillar")
        land(g)
        t.check(readout(g.screenshot("on-the-pillar"), "y") == y_two, "the read-out shows the top of the pillar")

        # --- a door: placed, closed against the player, opened and walked through ------------
        g.hold_keys_until(["w"], lambda s: s["eye"][1] < top - 0.1 or s["falling"], "off the far side")
        z_off = round(land(g)["eye"][2])
        g.hold_keys_until(["w"], lambda s: round(s["eye"][2]) >= z_off + 2, "two cells on")
        set_pitch(g, t, 30)  # the ground two or three cells ahead
        open_palette_and_pick(g, t, 773, 20, "door")  # item 70
        g.wait_still("at rest before placing the door")
        before = g.screenshot()
        g.press(3)
        g.wait_view(lambda s: s.difference(before) > 200, "door-closed")
        stopped = hold_until_stopped(g, ["w"], 2)
        zc = readout(stopped, "z")
        held_at = g.state()["eye"]
        g.key_down("w")  # pushing on over many frames changes nothing
        try:
            g.wait_frames(20, "twenty frames of pushing")
        finally:
            g.key_up("w")
        g.wait_frames(2)
        t.check(g.state()["eye"] == held_at and readout(g.screenshot(), "z") == zc, "the closed door stops the player")
        g.wait_still("at rest before opening the door")
        before = g.screenshot()
        g.press(3)  # toggle it open
        g.wait_view(lambda s: s.difference(before) > 200, "door-open")
        z_door = round(g.state()["eye"][2])
        g.hold_keys_until(["w"], lambda s: round(s["eye"][2]) >= z_door + 2, "the open door lets the player through")
        through = g.screenshot("through-the-door")
        t.check(readout(through, "z") != zc, "the read-out shows the player beyond the door")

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

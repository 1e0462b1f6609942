"""A walk through a new flat world with real keys and mouse: walking, jumping, flying, the
palette, placing and removing blocks, a ladder climbed onto a pillar, a door closed and opened
and walked through; then the world files must hold exactly what was built.

The heads-up display's read-out ("x", "y", "z" lines, white text) tells whether the eye moved:
its white pixels are compared, not decoded. Exact positions come from the files the game writes
when it leaves the world.
"""

import gzip
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402

W, H = 800, 480
WHITE = (255, 255, 255)

# Read-out lines (window pixels, origin top-left): 10 pixels high, from x = 82.
READOUT = {"x": (82, 30, 160, 40), "y": (82, 50, 160, 60), "z": (82, 70, 160, 80)}


def readout(shot, axis):
    """The white text pixels of one read-out line, as a set of positions."""
    x0, y0, x1, y1 = READOUT[axis]
    return frozenset((x, y) for y in range(y0, y1) for x in range(x0, x1) if shot.pixel(x, y) == WHITE)


def look(g, dy, times, pause=0.03):
    """Vertical mouse motion in small steps (positive dy looks down)."""
    for _ in range(times):
        g.move_relative(0, dy)
        time.sleep(pause)


def hold(g, keys, seconds):
    for k in keys:
        g.key_down(k)
    time.sleep(seconds)
    for k in reversed(keys):
        g.key_up(k)
    time.sleep(0.1)


def tap(g, key, seconds=0.03):
    g.key_down(key)
    time.sleep(seconds)
    g.key_up(key)
    time.sleep(0.15)


def open_palette_and_pick(g, t, x, y, name):
    g.key("Return")
    time.sleep(0.4)
    shot = g.screenshot("palette-" + name)
    g.click_at(x, y)
    time.sleep(0.4)
    after = g.screenshot("held-" + name)
    return shot, after


def toggle_flying_until(g, t, want_flying, tries=10):
    """F is read as a level, once per frame: a short tap toggles once or twice. Tap and watch
    the height read-out until flying is in the wanted state."""
    for _ in range(tries):
        tap(g, "f")
        before = readout(g.screenshot(), "y")
        if want_flying:
            hold(g, ["w"], 1.5)  # looking up: only a flying player rises
        else:
            time.sleep(2.5)  # a player who stops flying falls back to the ground
        after = readout(g.screenshot(), "y")
        if before != after:
            return True
    return False


def decompress(g, name):
    with open(g.path(name), "rb") as f:
        return gzip.decompress(f.read())


def main(t):
    with Game(t) as g:
        g.wait_window()
        time.sleep(2.3)
        g.key("Return")  # splash -> main page
        time.sleep(0.8)
        g.click_at(360, 114)  # "New World"
        time.sleep(0.6)
        g.click_at(400, 266)  # "Flat"
        time.sleep(0.6)
        g.click_at(400, 114)  # "Conservative"
        time.sleep(2.5)
        start = g.screenshot("start")
        rest_y = readout(start, "y")
        t.check(len(rest_y) > 0, "the height read-out shows")
        light = start.count(lambda p: min(p) > 240, (384, 224, 416, 256))
        t.check(light > 40, "the crosshair is drawn at the window centre")

        # --- walking -----------------------------------------------------------------------
        z0 = readout(start, "z")
        hold(g, ["w"], 1.0)
        z1 = readout(g.screenshot("walked-forward"), "z")
        hold(g, ["s"], 0.5)
        z2 = readout(g.screenshot("walked-back"), "z")
        t.check(z1 != z0 and z2 != z1 and z2 != z0, "W and S move the eye along z")
        t.check(readout(g.screenshot(), "x") == readout(start, "x"), "walking along the view keeps x")

        # --- jumping -----------------------------------------------------------------------
        tap(g, "space", 0.05)
        time.sleep(0.2)
        in_air = readout(g.screenshot("jump"), "y")
        time.sleep(1.5)
        landed = readout(g.screenshot("jump-landed"), "y")
        t.check(in_air != rest_y, "a jump lifts the eye")
        t.check(landed == rest_y, "the jump lands back on the ground")

        # --- flying up and landing --------------------------------------------------------
        look(g, -20, 5)  # look up about 25 degrees
        t.check(toggle_flying_until(g, t, True), "F starts flying: walking toward the sky rises")
        hold(g, ["w"], 2.0)
        high = readout(g.screenshot("flying"), "y")
        t.check(high != rest_y, "flying keeps the eye up")
        t.check(toggle_flying_until(g, t, False), "F again: the player falls")
        t.check(readout(g.screenshot("flown-and-landed"), "y") == rest_y, "the fall lands on the ground")

        # --- the palette ------------------------------------------------------------------
        icon_before = g.screenshot().colours((4, 4, 68, 68))
        palette, held = open_palette_and_pick(g, t, 160 + 4 * 60 + 30, 30, "bricks")  # item 4
        t.check(palette.difference(start) > 0.3 * W * H, "Return opens the palette over the view")
        t.check(held.colours((4, 4, 68, 68)) != icon_before, "picking a tile changes the selection icon")
        t.check(held.difference(palette) > 0.3 * W * H, "the palette closes after the pick")

        # --- placing and removing: a pillar under the feet -----------------------------------
        look(g, 20, 35)  # straight down (the pitch stops there)
        time.sleep(0.2)
        y_ground = readout(g.screenshot(), "y")
        g.press(3)  # right button: a block under the feet lifts the player onto it
        time.sleep(0.3)
        y_one = readout(g.screenshot(), "y")
        g.press(3)
        time.sleep(0.3)
        highlight = g.screenshot("highlight")
        y_two = readout(highlight, "y")
        t.check(len({y_ground, y_one, y_two}) == 3, "each block put under the feet lifts the eye")
        g.press(1)  # left button: the top block goes
        cloud = g.screenshot("removal-cloud")
        time.sleep(1.0)
        after_cloud = g.screenshot("removal-done")
        t.check(readout(after_cloud, "y") == y_one, "removing the block underfoot drops the eye by one")
        t.check(cloud.difference(after_cloud) > 0.0, "the removal shows a cloud that then vanishes")
        g.press(3)
        time.sleep(0.3)
        t.check(readout(g.screenshot(), "y") == y_two, "the block is put back")

        # --- a ladder on the pillar, climbed ----------------------------------------------
        hold(g, ["s"], 0.35)  # step off the back of the pillar
        time.sleep(0.8)
        hold(g, ["w"], 0.4)  # up against it
        t.check(readout(g.screenshot(), "y") == rest_y, "back on the ground in front of the pillar")
        look(g, -16, 5)  # from straight down to about 70 degrees down: the lower block's face
        open_palette_and_pick(g, t, 773, 135, "ladder")  # item 64
        g.press(3)
        time.sleep(0.3)
        look(g, -16, 13)  # about 20 degrees down: the upper block's face
        g.press(3)
        time.sleep(0.3)
        g.screenshot("ladders")
        hold(g, ["shift", "w"], 1.45)  # climb, hop off the top and sneak onto the pillar
        time.sleep(1.5)
        on_top = readout(g.screenshot("on-the-pillar"), "y")
        t.check(on_top == y_two, "the ladder leads onto the top of the pillar")

        # --- a door: placed, closed against the player, opened and walked through ------------
        hold(g, ["w"], 0.6)  # off the far side
        time.sleep(0.8)
        hold(g, ["w"], 0.6)
        look(g, 16, 3)  # about 30 degrees down: the ground a few cells ahead
        open_palette_and_pick(g, t, 773, 20, "door")  # item 70
        g.press(3)
        time.sleep(0.3)
        g.screenshot("door-closed")
        hold(g, ["w"], 1.2)
        zc = readout(g.screenshot(), "z")
        hold(g, ["w"], 0.6)
        t.check(readout(g.screenshot(), "z") == zc, "the closed door stops the player")
        g.press(3)  # toggle it open
        time.sleep(0.3)
        g.screenshot("door-open")
        hold(g, ["w"], 1.2)
        t.check(readout(g.screenshot("through-the-door"), "z") != zc, "the open door lets the player through")

        g.key("o")
        time.sleep(1.5)
        g.screenshot("menu-after")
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
        pillar = sorted(p for p, v in changed.items() if v == 5)
        door = sorted(p for p, v in changed.items() if v == 255)
        t.check(len(changed) == 4, "exactly the pillar and the door changed the world")
        t.check(len(pillar) == 2 and pillar[0][0] == 128 and [p[1] for p in pillar] == [2, 3]
                and pillar[0][2] == pillar[1][2], "a two-block brick pillar at x 128")
        t.check(len(door) == 2 and [p[1] for p in door] == [2, 3] and door[0][2] == door[1][2], "a two-cell door")
        count = struct.unpack("<i", decompress(g, "World1.dump.edescr.gz"))[0]
        raw = decompress(g, "World1.dump.entities.gz")
        records = [struct.unpack("<5i", raw[i:i + 20]) for i in range(0, len(raw), 20)]
        print("entities:", records)
        t.check(count == 3 and len(records) == 3, "three entity records")
        if pillar and door:
            zp, zd = pillar[0][2], door[0][2]
            ladders = sorted(r for r in records if r[3] == 0)
            doors = [r for r in records if r[3] in (6, 7, 8, 9)]
            t.check(ladders == [(128, 2, zp, 0, 1), (128, 3, zp, 0, 1)], "ladders on the pillar's -z faces")
            t.check(len(doors) == 1 and doors[0][:4] == (128, 2, zd, 9), "the door stands open (kind 9)")
            spawn = struct.unpack("<3i", decompress(g, "World1.dump.spawnpos.gz"))
            print("spawn:", spawn)
            t.check(spawn[0] == 128 and spawn[1] == 3 and spawn[2] > zd, "the eye ended beyond the door")


run_test(main)

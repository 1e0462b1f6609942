"""Rails the other player lays can be ridden. Two copies of the game on one display inside the
test's network namespace: one hosts a new flat world, the other joins it. Both stand in the
world's start cell. The host then looks straight down and lays a line of four rails along +z,
one on the block under its feet at each cell it sneaks on to. The joining player, looking
straight down at the first of those rails, takes the cart from the palette and puts it there:
the cart stands under its feet and it sits down in it. Driven with W, the cart runs along the
host's rails and stops at their end, where it stays while W is held (on foot the player would
walk on). Both then leave and hold the same rails in their saved worlds."""

import gzip
import struct
import sys
import os
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "gameplay")]
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Display, Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402
from walk_support import Font, readout_position  # noqa: E402

W, H = lan.W, lan.H
JOIN_Y = H + 24  # the joining player's window sits below the host's
READOUT_X = 64  # the read-out's left edge at 512 x 360
FONT = Font()
# The palette at 512 x 360 (display scale 1.6875): the side column's cell of the rail (item 69),
# 40.5 pixels a cell from the top at the right edge, and the cart button in the bottom-right
# corner, 27 pixels square.
RAIL_CELL = (492, 303)
CART_BUTTON = (500, 350)
RAILS = 4


def position(shot):
    return readout_position(FONT, shot, READOUT_X)


def use(g):
    """Gives this game the keyboard, and the pointer in the middle of its window."""
    g.focus()
    for _ in range(5):
        where = dict(kv.split(":") for kv in g.xdotool("getmouselocation").split())
        if int(where.get("window", "0")) == g.window:
            break
        g.move(W // 2, H // 2)
        time.sleep(0.3)


def still_view(g, name=None):
    """The view below the read-out, the same over three looks: every pointer move taken."""
    seen = []

    def still(s):
        seen.append(s.rgb[90 * W * 3:])
        return len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3]
    return g.wait_state(still, name, interval=0.1)


def look_straight_down(g):
    """The pitch stops at straight down whatever the view was; small last steps end it within
    a third of a degree of it."""
    use(g)
    for dy, times in ((20, 35), (2, 30)):
        for _ in range(times):
            g.move_relative(0, dy)
            time.sleep(0.03)
    return still_view(g, "%s-down" % g.label)


def steel(p):
    """The grey of a rail's steel bars (not the white crosshair or text, not grass or wood)."""
    r, g, b = p
    return 90 < r < 235 and abs(r - g) < 16 and abs(g - b) < 24


def bar_angle(shot):
    """Degrees between the steel bars of the rail under the feet and the window's rows (the
    principal axis of their pixels around the middle of the view, away from the held item and
    the read-out), or None when too few show. A lone rail runs along x, so
    the bars lie along the rows when the view looks straight along +z."""
    import math
    pts = [(x, y) for y in range(40, 320, 2) for x in range(100, 412, 2) if steel(shot.pixel(x, y))]
    if len(pts) < 50:
        return None
    mx = sum(p[0] for p in pts) / float(len(pts))
    my = sum(p[1] for p in pts) / float(len(pts))
    sxx = sum((p[0] - mx) ** 2 for p in pts)
    syy = sum((p[1] - my) ** 2 for p in pts)
    sxy = sum((p[0] - mx) * (p[1] - my) for p in pts)
    return math.degrees(0.5 * math.atan2(2 * sxy, sxx - syy))


def face_along_z(g, name):
    """Turns by small pointer moves until the bars of the rail under the feet lie along the
    window's rows: the view then looks along +z (the pointer can turn the view on its way
    between the two windows). Returns the last angle measured."""
    per_pixel = 0.003 * 180 / 3.14159265  # degrees a pixel turns
    sign = 1
    angle = bar_angle(still_view(g))
    for _ in range(12):
        if angle is None or abs(angle) <= 0.4:
            break
        g.move_relative(int(round(sign * angle / per_pixel)) or sign, 0)
        after = bar_angle(still_view(g, "%s-%s" % (g.label, name)))
        if after is not None and abs(after) > abs(angle):
            sign = -sign  # the first turn went the wrong way round
        angle = after
    return angle


def pick(g, x, y, name):
    """Return opens the palette, a click on (x, y) takes the item, the palette closes."""
    use(g)
    before = g.screenshot()
    g.key("Return")
    opened = g.wait_state(lambda s: s.difference(before) > 0.3 * W * H, "%s-palette-%s" % (g.label, name))
    g.click_at(x, y)
    closed = g.wait_state(lambda s: opened is not None and s.difference(opened) > 0.3 * W * H,
                          "%s-held-%s" % (g.label, name))
    return opened is not None and closed is not None


def saved_rails(g):
    with gzip.open(g.path("World1.dump.entities.gz"), "rb") as f:
        raw = f.read()
    return sorted(struct.unpack("<5i", raw[i:i + 20]) for i in range(0, len(raw) - len(raw) % 20, 20))


def main(t):
    display = Display()
    t.on_cleanup(display.stop)
    env = {"SDL_MOUSE_RELATIVE_MODE_WARP": "1"}  # relative motion from the grabbing window only
    host_game = Game(t, label="host", args=lan.ARGS, display=display, files=lan.STILL, env=env).start()
    host_game.wait_window()
    join_game = Game(t, label="join", args=lan.ARGS, display=display, files=lan.STILL, env=env).start()
    join_game.wait_window(focus=False)
    host, join = lan.Player(t, host_game, 0), lan.Player(t, join_game, JOIN_Y)
    join.place_window()

    main_page = mv.main_page(W, H, load_button=False)
    memory = mv.memory_page(W, H)
    join.through_splash()
    join.click(main_page, "connect")
    join.expect(memory, "memory")
    host.through_splash()
    host.click(main_page, "newWorldServer")
    new_world = mv.new_world_page(W, H)
    host.expect(new_world, "new-world")
    host.click(new_world, "flat")
    host.expect(memory, "memory")
    host.click(memory, "conservative")
    waiting = host.expect_world("waiting")
    join.click(memory, "conservative")
    joined = join.expect_world("joined", timeout=20)
    t.check(join_game.running() and host_game.running(), "both games run after the transfer")
    if waiting is None or joined is None:
        return
    start = position(host_game.screenshot())
    there = position(join_game.screenshot())
    t.check(None not in start and (there[0], there[2]) == (start[0], start[2]),
            "both stand in the start cell (%r, %r)" % (start, there))

    # The joining player looks down at the block under its feet: the host's first rail goes there.
    join_before = look_straight_down(join_game)

    # The host lays its rails: one under its feet, then one at each cell it sneaks on to. The
    # read-out rounds: it shows z + 2 once the eye has passed the middle of cell z + 1.
    t.check(pick(host_game, *RAIL_CELL, name="rail"), "the host takes the rail from the palette")
    look_straight_down(host_game)
    for n in range(RAILS):
        if n == 1:
            angle = face_along_z(host_game, "aligned")
            t.check(angle is not None and abs(angle) <= 0.4, "the host faces along +z (bars at %r degrees)" % angle)
        if n:
            z = start[2] + n
            walked = host_game.hold_until(["shift", "w"], lambda s: position(s)[2] == z + 1, "host-to-%d" % z)
            t.check(walked is not None, "the host sneaks on to the middle of cell z = %d" % z)
        before = still_view(host_game)
        host_game.press(3)
        laid = host_game.wait_state(lambda s: before is not None and s.difference(before) > 100, "host-rail-%d" % n)
        t.check(laid is not None, "the host's rail %d shows under its feet" % (n + 1))

    # The host's first rail reaches the joining player's world and shows under its feet.
    seen = join_game.wait_state(lambda s: join_before is not None and s.difference(join_before) > 100, "join-sees-rail")
    t.check(seen is not None, "the joining player sees the host's rail under its feet")

    # The cart on the host's rail: it stands under the player, who sits down in it.
    t.check(pick(join_game, *CART_BUTTON, name="cart"), "the joining player takes the cart from the palette")
    before = still_view(join_game)
    join_game.press(3)
    placed = join_game.wait_state(lambda s: before is not None and s.difference(before) > 100, "cart-placed")
    t.check(placed is not None, "the cart shows on the host's rail")

    # Driven with W it runs along the host's line and stops at its end, and stays there with W
    # still held: the read-out has shown the same place for two seconds (the cart crosses a
    # cell in a few frames once it runs; on foot the player would walk on).
    since = {"p": None, "t": 0.0}

    def stopped(s):
        p, now = position(s), time.time()
        if p != since["p"]:
            since["p"], since["t"] = p, now
        return None not in p and p[2] > start[2] and now - since["t"] >= 2.0
    use(join_game)
    end = join_game.hold_until(["w"], stopped, "ride-end")
    stop = position(end) if end is not None else None
    print("start %r, the ride stopped at %r" % (start, stop))
    t.check(stop is not None and stop[0] == start[0] and start[2] + RAILS - 2 <= stop[2] <= start[2] + RAILS + 1,
            "the cart carried the joining player to the end of the host's rails and stopped (%r)" % (stop,))

    # Both leave; each saved world holds the host's line of rails.
    use(join_game)
    join_game.key("o")
    back = mv.main_page(W, H, load_button=True)
    t.check(join.expect(back, "menu-after-leaving", timeout=20) is not None, "the joining player is back at its menu")
    t.check(host.expect(back, "menu-after-join-left", timeout=20) is not None, "the host is returned to its menu")
    saved = {}
    for g in (host_game, join_game):
        rails = saved[g.label] = saved_rails(g) if "World1.dump.entities.gz" in g.files() else []
        line = len(rails) == RAILS and all(r[3:] == (5, 5) and r[0] == start[0] and r[1] == rails[0][1]
                                           and r[2] == start[2] + n for n, r in enumerate(rails))
        t.check(line, "%s saved the host's line of rails along +z from the start cell (%r)" % (g.label, rails))
    t.check(saved["host"] == saved["join"], "both saved the same rails")
    for g in (host_game, join_game):
        t.check("Exception" not in g.output(), "%s printed no network error" % g.label)
        t.check(g.close() == 0, "%s ends normally" % g.label)


run_test(main)

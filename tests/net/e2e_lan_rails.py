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
sys.path[:0] = [HERE]
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Display, Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402

W, H = lan.W, lan.H
JOIN_Y = H + 24  # the joining player's window sits below the host's
# The palette at 512 x 360 (display scale 1.6875): the side column's cell of the rail (item 69),
# 40.5 pixels a cell from the top at the right edge, and the cart button in the bottom-right
# corner, 27 pixels square.
RAIL_CELL = (492, 303)
CART_BUTTON = (500, 350)
RAILS = 4


def use(g):
    """Gives this game the keyboard, and the pointer in the middle of its window."""
    g.focus()
    for _ in range(5):
        where = dict(kv.split(":") for kv in g.xdotool("getmouselocation").split())
        if int(where.get("window", "0")) == g.window:
            break
        g.move(W // 2, H // 2)
        time.sleep(0.3)


def look_straight_down(g):
    """The pitch stops at straight down whatever the view was; small last steps end it within
    a third of a degree of it. Returns the report once the view is at rest."""
    use(g)
    for dy, times in ((20, 35), (2, 30)):
        for _ in range(times):
            g.move_relative(0, dy)
            time.sleep(0.03)
    return g.wait_still("%s looks down" % g.label)


def face_along_z(g):
    """Small pointer turns until the view faces along +z (yaw a whole number of turns) within
    0.1 degrees: the pointer may have turned the view on its way between the two windows."""
    per_pixel = 0.003 * 180 / 3.14159265  # degrees of yaw a pixel turns (right lowers it)
    s = g.wait_still("%s at rest" % g.label)
    for _ in range(10):
        off = (s["yaw"] + 180.0) % 360.0 - 180.0
        if abs(off) <= 0.1:
            break
        g.move_relative(int(round(off / per_pixel)) or (1 if off > 0 else -1), 0)
        g.wait_frames()
        s = g.wait_still("%s turned" % g.label)
    return (s["yaw"] + 180.0) % 360.0 - 180.0


def pick(g, x, y, name):
    """Return opens the palette, a click on (x, y) takes the item, the palette closes."""
    use(g)
    g.key("Return")
    g.wait_state(lambda s: s["palette"], "%s opens the palette" % g.label)
    g.click_at(x, y)
    s = g.wait_state(lambda s: not s["palette"], "%s picks from the palette" % g.label)
    g.wait_frames()
    return s["item"]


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
    for g in (host_game, join_game):
        g.wait_state(lambda s: s["lan"]["connected"] and not s["falling"], "%s stands in the shared world" % g.label)
    host_eye, join_eye = host_game.state()["eye"], join_game.state()["eye"]
    start = [int(v) for v in host_eye]
    t.check([int(join_eye[0]), int(join_eye[2])] == [start[0], start[2]],
            "both stand in the start cell (%r, %r)" % (host_eye, join_eye))
    below = [start[0], start[1] - 2, start[2]]  # the block under the feet

    # The host lays its rails along +z: one on the block under its feet, then one at each cell
    # it sneaks on to, its view straight down aiming at that block.
    t.check(pick(host_game, *RAIL_CELL, name="rail") == 69, "the host takes the rail from the palette")
    look_straight_down(host_game)
    off = face_along_z(host_game)
    t.check(abs(off) <= 0.1, "the host faces along +z (%.3f degrees off)" % off)
    for n in range(RAILS):
        cell = [below[0], below[1], below[2] + n]
        if n:
            # On to the middle third of the next cell, where the view down aims at its block.
            host_game.hold_keys_until(["shift", "w"], lambda s: s["eye"][2] >= cell[2] + 0.35,
                                      "the host sneaks on to cell z = %d" % cell[2])
        aim = host_game.wait_still("the host at rest")["aim"]
        t.check(aim is not None and aim["cell"] == cell and aim["face"] == 5,
                "the host aims at the top of block %r (%r)" % (cell, aim))
        adds = join_game.state()["lan"]["received"]
        host_game.press(3)
        join_game.wait_state(lambda s: s["lan"]["received"] > adds, "the host's rail %d reaches the joining player" % (n + 1))

    # The joining player, looking straight down at the host's first rail, puts the cart there:
    # it stands under its feet and the player sits down in it.
    seen = look_straight_down(join_game)
    t.check(seen["aim"] is not None and seen["aim"]["cell"] == below,
            "the joining player aims at the host's first rail (%r)" % seen["aim"])
    t.check(pick(join_game, *CART_BUTTON, name="cart") == 200, "the joining player takes the cart from the palette")
    join_game.press(3)
    seated = join_game.wait_state(lambda s: s["inCart"] and s["cart"] is not None,
                                  "the joining player sits in the cart on the host's rail")
    t.check([int(v) for v in seated["cart"]["at"]] == [below[0], below[1] + 1, below[2]],
            "the cart stands on the host's first rail (%r)" % seated["cart"])

    # Driven with W it runs along the host's line to its last rail, and stays there while W is
    # held on for a second's frames (on foot the player would walk on).
    last = below[2] + RAILS - 1
    use(join_game)
    join_game.key_down("w")
    try:
        join_game.wait_state(lambda s: s["cart"]["at"][2] >= last, "the cart reaches the host's last rail")
        first = join_game.state()["frame"]
        held = join_game.wait_state(lambda s: s["frame"] >= first + 80, "W held for 80 frames more")
    finally:
        join_game.key_up("w")
    ride = held["cart"]
    print("start %r, the cart at %r after W was held at the end" % (start, ride))
    t.check(held["inCart"] and int(ride["at"][0]) == below[0] and int(ride["at"][2]) == last and ride["speed"] > 1,
            "the cart stays on the host's last rail with W held (%r)" % ride)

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

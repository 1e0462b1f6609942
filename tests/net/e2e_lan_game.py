"""Two copies of the game on one display inside the test's network namespace: one hosts a new
flat world ("Serv", "Flat", "Conservative"; its message names its address), the other joins
through "Connect" and "Conservative" and receives the world. Blocks placed and removed on
either side show on the other, each side draws the other's figure, and leaving with O on one
side returns the other to its menu. Both then hold the same world in their saved files. Both
autosave every three seconds ("autosave.seconds = 3" in tovarine.conf): while the game still
runs, each side's files already hold the shared world with its changes."""

import gzip
import math
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "gameplay")]
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Display, Game, run_test, wait_until  # noqa: E402
import menu_views as mv  # noqa: E402
from walk_support import Font, readout_position  # noqa: E402

W, H = lan.W, lan.H
JOIN_Y = H + 24  # the joining player's window sits below the host's
READOUT_X = 64  # the read-out's left edge at 512 x 360
FONT = Font()


def position(shot):
    """(x, y, z) of the eye from the read-out, whole units; None where unreadable."""
    return readout_position(FONT, shot, READOUT_X)


def look_now(g):
    return g.grab() or g.screenshot()


def eye(g):
    """The eye as the game reports it, rounded as its read-out rounds it."""
    return tuple(round(v) for v in g.state()["eye"])


def received(g):
    """Block and entity changes this game has received from the other one."""
    return g.state()["lan"]["received"]


class Hands:
    """Keyboard and mouse for whichever game is being played: switching hands focuses that
    window and waits until its world holds the pointer (SDL takes a moment to notice)."""

    def __init__(self):
        self.current = None

    def use(self, g, pointer=True):
        if self.current is not g:
            g.focus()  # waits until the window has the keyboard
            self.current = g
        # The pointer must be over this window for its presses and its view. In relative mode
        # SDL reads each pointer position as an offset from the window centre, so the pointer
        # goes straight to the centre; the window it leaves may tilt its view (levelled again
        # before it is judged), and as the windows share their columns it never turns.
        for _ in range(5 if pointer else 0):
            where = dict(kv.split(":") for kv in g.xdotool("getmouselocation").split())
            if int(where.get("window", "0")) == g.window:
                break
            g.move(W // 2, H // 2)
            time.sleep(0.3)
        return g

    def hold_until(self, g, keys, predicate, name=None):
        """Holds keys in this game until its view shows what was wanted; returns that view."""
        self.use(g, pointer=False)
        return g.hold_until(keys, predicate, name)

    def turn(self, g, dx):
        """A small turn by the pointer (dx > 0 turns right)."""
        self.use(g)
        g.move_relative(dx, 0)

    def look(self, g, dy, times):
        self.use(g)
        for _ in range(times):
            g.move_relative(0, dy)
            time.sleep(0.03)

    def build(self, g, button, tries=3):
        """Looks straight down (the pitch stops there, whatever the view was) and presses:
        a block goes under the feet (right button) or the one underfoot goes (left). The
        eye's height must change; a press the world did not act on (no cell was aimed at that
        frame) is repeated. Returns the number of presses it took, 0 for none."""
        for n in range(1, tries + 1):
            self.look(g, 20, 35)
            self.look(g, 2, 30)  # small last steps: the view ends within a degree of straight down
            at_rest = g.wait_still("%s looks down, every step taken" % g.label)
            before = at_rest["eye"][1]
            g.press(button)
            moved = g.wait_state(lambda s: abs(s["eye"][1] - before) >= 0.5, "%s's eye moves up or down a cell"
                                 % g.label, timeout=5, required=False)
            if moved is not None:
                g.wait_still("%s stands on its new ground" % g.label, keys=("eye",))
                return n
        return 0


def steady(g, predicate, name, received_at_least=None, peer=None):
    """The view of `g` once it shows everything it is waiting for: at least the given number
    of changes received from the other side, the other player's figure where the other game
    reports its eye (`peer`: that game, standing still), and this game's own view at rest.
    Returns the first picture after that which shows `predicate`, or the last one."""
    if received_at_least is not None:
        g.wait_state(lambda s: s["lan"]["received"] >= received_at_least,
                     "%s: %d changes from the other side arrived" % (g.label, received_at_least))
    if peer is not None:
        there = peer.wait_still("%s stands still" % peer.label, keys=("eye", "yaw"))["eye"]
        g.wait_state(lambda s: all(abs(a - b) < 0.01 for a, b in zip(s["peer"], there)),
                     "%s knows where %s stands" % (g.label, peer.label))
    g.wait_still("%s's view at rest" % g.label)
    return g.wait_view(predicate, name) or g.screenshot(name + "-last")


def earth(shot):
    """Pixels of the brown earth on the sides of a block standing on the grass, lit or paled
    by the aiming highlight (the crosshair may rest on the block)."""
    return shot.count(lambda p: p[0] > p[1] > p[2] and p[0] - p[2] > 25, (0, 100, W, H), step=2)


def horizon(shot):
    """The first row from the top, in the middle column, that is not sky (H: no ground)."""
    for y in range(0, H, 2):
        if not lan.near(shot.pixel(W // 2 + 40, y), lan.SKY, 30):
            return y
    return H


def level_view(hands, g, tries=60):
    """Tilts the view until the horizon is just above the middle of the window: the view
    then reaches across the plain. Each look is of a view at rest (the game has acted on
    every pointer move, the other window's included), so the view judged is the one that
    stays."""
    for _ in range(tries):
        hands.use(g)
        g.wait_still("%s's view at rest" % g.label)
        row = horizon(g.screenshot())
        if 100 <= row <= 170:
            return True
        hands.look(g, -20 if row == 0 else -5 if row < 100 else 5, 1)
    return False


def figure(shot):
    """Centre column and size of the pink figure of the other player."""
    xs = [x for y in range(0, H, 2) for x in range(0, W, 2)
          if (lambda p: p[0] > 190 and 90 < p[1] < 200 and p[2] > p[1])(shot.pixel(x, y))]
    return (sum(xs) / len(xs), len(xs)) if xs else (None, 0)


def figure_in_middle(shot):
    """The other player's figure stands in the middle half of the view (a quick look)."""
    n = 0
    for y in range(0, H, 3):
        for x in range(W // 4, 3 * W // 4, 3):
            p = shot.pixel(x, y)
            n += p[0] > 190 and 90 < p[1] < 200 and p[2] > p[1]
    return n >= 20


def face(hands, g):
    """Turns left until the other player's figure shows in the middle half of the view, then
    by small pointer turns until it stands within 40 pixels of the middle. Returns the view."""
    shot = hands.hold_until(g, ["Left"], figure_in_middle, "%s-turned" % g.label)
    for _ in range(60):
        if shot is None:
            return None
        x, n = figure(shot)
        if not n or abs(x - W / 2) <= 40:
            break
        hands.turn(g, 3 if x > W / 2 else -3)
        g.wait_still("%s's turn acted on" % g.label)
        shot = g.screenshot()
    return shot


DEGREES_PER_PIXEL = 0.003 * 180.0 / math.pi  # the mouse turn at the default sensitivity


def straighten(hands, g, tries=20):
    """Turns the view back along +z (yaw 0) by pointer moves, each judged by the game's report
    once the view is at rest: a pointer move meant for the other window can reach a game that
    already holds the pointer and turn it (dx > 0 turns right, toward smaller yaw)."""
    for _ in range(tries):
        yaw = (g.wait_still("%s's view at rest" % g.label)["yaw"] + 180.0) % 360.0 - 180.0
        if abs(yaw) < 0.5:
            return True
        dx = int(round(yaw / DEGREES_PER_PIXEL)) or (1 if yaw > 0 else -1)
        hands.turn(g, max(-300, min(300, dx)))
    return False


def figure_shift(a, b):
    """How far the figure moved sideways between two views (-1 when one has no figure)."""
    (xa, na), (xb, nb) = figure(a), figure(b)
    return -1 if not na or not nb else abs(xa - xb)


def catch_message(player, page, key, message):
    """Presses a start button and grabs screens as fast as possible while the one-frame
    message is up."""
    g = player.g
    g.focus()
    x, y = page.centre_of(key)
    g.move(x, y)
    time.sleep(0.05)
    g.xdotool("mousedown", 1)
    frame = mv.message_frame(W, H, message)
    deadline, caught = time.time() + 6, None
    while time.time() < deadline and caught is None:
        shot = g.grab()
        if shot is not None and shot.pixel(5, 5) == (0, 0, 0) and mv.matches(shot, frame, player.atlas):
            caught = shot
            shot.save_png(os.path.join(player.t.out_dir, "%s-message.png" % g.label))
    g.xdotool("mouseup", 1)
    return caught


def world_image(g):
    with gzip.open(g.path("World1.dump.gz"), "rb") as f:
        return f.read()


def built_cells(image):
    """Cells near the middle that differ from a column nobody touched."""
    flat = bytes(image[10 * 16384 + y * 256 + 10] for y in range(64))
    return [(x, y, z) for x in range(112, 145) for z in range(112, 145) for y in range(64)
            if image[x * 16384 + y * 256 + z] != flat[y]]


def autosaved(games, timeout=60):
    """Waits until the running games' own files hold one and the same world with two built
    cells; returns those cells, or None."""
    deadline = time.time() + timeout
    while time.time() < deadline and all(g.running() for g in games):
        try:
            images = [world_image(g) for g in games]
            cells = built_cells(images[0])
            if len(cells) == 2 and all(i == images[0] for i in images):
                return cells
        except (OSError, EOFError):
            pass  # not written yet
        time.sleep(0.2)
    return None


def main(t):
    display = Display()
    t.on_cleanup(display.stop)
    # Two windows on one display: SDL takes relative motion from the pointer events of the
    # window that holds the grab (not from the raw device, which both copies would hear).
    env = {"SDL_MOUSE_RELATIVE_MODE_WARP": "1"}
    files = dict(lan.STILL, **{"tovarine.conf": b"autosave.seconds = 3\n"})
    host_game = Game(t, label="host", args=lan.ARGS, display=display, files=files, env=env).start()
    host_game.wait_window()
    join_game = Game(t, label="join", args=lan.ARGS, display=display, files=files, env=env).start()
    join_game.wait_window(focus=False)
    host, join = lan.Player(t, host_game, 0), lan.Player(t, join_game, JOIN_Y)
    join.place_window()

    # The joining player reaches the memory page first (the host's world grabs the pointer).
    main_page = mv.main_page(W, H, load_button=False)
    join.through_splash()
    join.click(main_page, "connect")
    memory = mv.memory_page(W, H)
    join.expect(memory, "memory")

    host.through_splash()
    host.click(main_page, "newWorldServer")
    new_world = mv.new_world_page(W, H)
    host.expect(new_world, "new-world")
    host.click(new_world, "flat")
    host.expect(memory, "memory")
    address = lan.own_address()
    caught = catch_message(host, memory, "conservative", "Connect client to " + address)
    t.check(caught is not None, "the host's message names its address %s" % address)
    host_alone = host.expect_world("waiting")

    join.click(memory, "conservative")
    join_start = join.expect_world("joined", timeout=20)
    t.check(join_game.running() and host_game.running(), "both games run after the transfer")
    if join_start is None or host_alone is None:
        return

    # Both stand in the middle of the world's start cell looking along +z. The host walks on
    # and turns round: each then faces the other a few cells apart, and the joining player
    # still stands in the middle of its cell, where looking straight down aims at the cell
    # under its feet. (When the pointer goes from one window to the other, the window it
    # leaves tilts its view; each view is levelled again just before it is judged.)
    # A walk stops just past the edge where the read-out changes, and a view looking down
    # (within a degree of straight) aims a little ahead: so the host walks a cell too far and
    # comes back toward the joining player, to stand on the side of its cell away from the
    # one the view tilts toward.
    hands = Hands()
    for g in (host_game, join_game):
        t.check(straighten(hands, g), "%s looks along +z" % g.label)
    start = eye(host_game)
    hands.use(host_game, pointer=False)
    host_game.hold_keys_until(["w"], lambda s: round(s["eye"][2]) >= start[2] + 5,
                              "the host walks five cells along +z (from %r)" % (start,))
    host_game.wait_still("the host stands", keys=("eye",))
    walked = host_game.screenshot("host-walked")
    t.check(position(walked)[2] == eye(host_game)[2], "the host's read-out shows where it stands (%r)" % (eye(host_game),))
    level_view(hands, host_game)
    faced = face(hands, host_game)
    t.check(faced is not None and abs(figure(faced)[0] - W / 2) <= 40, "the host turns round to face the joining player")
    hands.use(host_game, pointer=False)
    host_game.hold_keys_until(["w"], lambda s: round(s["eye"][2]) <= start[2] + 4,
                              "the host comes back a cell toward the joining player")
    t.check(level_view(hands, host_game), "the host's view is level")
    before = host_game.screenshot("host-before-join-builds")
    changes = received(host_game)

    # The joining player looks straight down, puts two blocks under its feet and takes the
    # top one away again: their earth-brown sides show in the host's view, then shrink to one.
    presses = [hands.build(join_game, 3), hands.build(join_game, 3)]
    t.check(level_view(hands, host_game), "the host's view is level again")
    built = steady(host_game, lambda s: earth(s) > earth(before) + 20, "host-sees-join-blocks", changes + 2)
    presses.append(hands.build(join_game, 1))
    t.check(all(presses), "the joining player's presses changed its own world (presses needed: %r)" % presses)
    level_view(hands, host_game)
    removed = steady(host_game, lambda s: earth(s) < earth(built), "host-sees-join-removal", changes + 3)
    t.check(earth(before) + 20 < earth(removed) < earth(built),
            "the host sees the joining player's two blocks appear and one go again (%d, %d, %d)"
            % (earth(before), earth(built), earth(removed)))

    # The host looks straight down and puts a block under its feet: the joining player,
    # looking across, sees it appear.
    t.check(level_view(hands, join_game), "the joining player's view is level")
    before = join_game.screenshot("join-before-host-builds")
    changes = received(join_game)
    presses = hands.build(host_game, 3)
    t.check(presses, "the host's press changed its own world (presses needed: %r)" % presses)
    level_view(hands, join_game)
    after = steady(join_game, lambda s: earth(s) > earth(before) + 20, "join-sees-host-block", changes + 1)
    t.check(earth(before) + 20 < earth(after), "the joining player sees the host's block appear (%d, %d)"
            % (earth(before), earth(after)))

    # Each side draws the other's figure where the other stands.
    for watcher, walker in ((host_game, join_game), (join_game, host_game)):
        level_view(hands, watcher)
        seen = steady(watcher, lambda s: figure(s)[1] > 0, "%s-sees-%s" % (watcher.label, walker.label), peer=walker)
        # The two face each other, so the walker's left is the watcher's right: it steps toward
        # the middle of the watcher's view, and its figure stays in sight however far it goes.
        x_seen = figure(seen)[0] if seen is not None else None
        key = "a" if x_seen is not None and x_seen < W / 2 else "d"
        # A step aside until the walker's read-out has moved on twice along x or z: one to two
        # cells (the walker may not face exactly along an axis).
        here = eye(walker)

        def stepped_aside(s):
            p = [round(v) for v in s["eye"]]
            return max(abs(p[0] - here[0]), abs(p[2] - here[2])) >= 2
        hands.use(walker, pointer=False)
        walker.hold_keys_until([key], stepped_aside, "%s steps aside (from %r)" % (walker.label, here))
        level_view(hands, watcher)
        moved = steady(watcher, lambda s: figure_shift(seen, s) > 8,
                       "%s-sees-%s-step-aside" % (watcher.label, walker.label), peer=walker)
        t.check(figure_shift(seen, moved) > 8, "%s sees the figure of %s and its step aside (%r)"
                % (watcher.label, walker.label, figure_shift(seen, moved)))

    # Both sides autosave the shared world while it runs, changes included.
    live = autosaved((host_game, join_game))
    t.check(live is not None, "while both run, their autosaves hold the same world with its two blocks")

    # The host leaves with O: it returns to its menu, and so does the joining player.
    hands.use(host_game)
    host_game.key("o")
    back = mv.main_page(W, H, load_button=True)
    t.check(host.expect(back, "menu-after-leaving", timeout=10) is not None, "the host is back at its menu")
    t.check(join.expect(back, "menu-after-host-left", timeout=10) is not None,
            "the joining player is returned to its menu")

    # Both saved the world they shared: the same cells, with the three changes in them.
    t.check("World1.dump.gz" in host_game.files() and "World1.dump.gz" in join_game.files(),
            "both sides saved the world")
    if "World1.dump.gz" in host_game.files() and "World1.dump.gz" in join_game.files():
        a, b = world_image(host_game), world_image(join_game)
        t.check(len(a) == 4194304 and a == b, "host and joining player hold the same world")
        built = built_cells(a)
        t.check(len(built) == 2 and built == live,
                "two blocks stand where they were put (as autosaved), the removed one is gone: %r" % built)
    for g in (host_game, join_game):
        t.check("Exception" not in g.output(), "%s printed no network error" % g.label)
        t.check(g.close() == 0, "%s ends normally" % g.label)


run_test(main)

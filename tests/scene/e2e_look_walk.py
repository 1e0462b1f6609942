"""The same mouse motion turns the view as far on a stretched frame as on a normal one. In a
stored flat world the pointer moves 40 pixels right during normal play, and back; then the
game is stopped (SIGSTOP), the same 40 pixels are moved while it stands, and it goes on
(SIGCONT) after 0.4 s, so that the frame that reads the motion lasts that long. The game's
report gives each turn exactly (its yaw), and the pictures show it too: a tall pillar ahead
stands in the same column after either turn.

Fixture: ground of id 1 in rows 0 and 1, the eye stored at (128, 3, 128) looking along +z, and
a pillar of id 4 on (128, 2..40, 140).
"""

import gzip
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
import route  # noqa: E402
import menu_views as mv  # noqa: E402
from harness import Game, run_test  # noqa: E402
from walk_support import World  # noqa: E402

W, H = route.W, route.H
TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 1]))}  # night, animals, sound off
ROW = 120  # a row of sky with the pillar in it, below the read-out and above the crosshair
MOTION = 40  # pixels: 0.12 rad (6.9 degrees); the pillar moves about 35 pixels
TURN = -MOTION * 0.003 * 180 / 3.14159265  # degrees of yaw (a turn right lowers it)


def fixture():
    w = World()
    w.fill_rows(1, 1)
    for y in range(2, 41):
        w.set(128, y, 140, 4)
    w.spawn = (128, 3, 128)
    return w


def pillar(shot):
    """The centre column of the pillar in ROW (the columns that are not sky), or None."""
    xs = [x for x in range(0, W) if shot.pixel(x, ROW)[2] < route.SKY_BLUE_MIN]
    return sum(xs) / float(len(xs)) if xs and len(xs) < W // 3 else None


def turned(g, before, name):
    """Waits for the frame whose yaw left `before`, then for the view to rest; returns that
    first report and the picture at rest."""
    first = g.wait_state(lambda s: s["yaw"] != before["yaw"], "the view turns (%s)" % name)
    g.wait_still("the view at rest (%s)" % name)
    return first, g.screenshot(name)


def main(t):
    atlas = mv.Atlas()
    with Game(t, files=dict(TOGGLES, **fixture().files())) as g:
        main_page = route.to_main_page(t, g, atlas, load_button=True)
        route.load_world(t, g, atlas, main_page)
        g.wait_state(lambda s: s["screen"] == "scene" and not s["falling"], "the eye at rest in the world")
        start = g.wait_still("the view at rest")
        c0 = pillar(g.screenshot("start"))
        t.check(c0 is not None, "the pillar stands ahead (column %r)" % c0)

        g.move_relative(MOTION, 0)
        _, shot = turned(g, start, "turned")
        normal = g.state()
        c1 = pillar(shot)
        g.move_relative(-MOTION, 0)
        turned(g, normal, "back")
        back = g.state()
        print("yaw: start %.4f, turned %.4f, back %.4f; pillar %r, %r" % (start["yaw"], normal["yaw"], back["yaw"], c0, c1))
        t.check(abs(normal["yaw"] - start["yaw"] - TURN) < 0.01,
                "a normal frame turns %.3f degrees for %d pixels (%.4f)" % (TURN, MOTION, normal["yaw"] - start["yaw"]))
        t.check(abs(back["yaw"] - start["yaw"]) < 0.01, "the motion back turns it back (%.4f)" % back["yaw"])

        # The same motion into a stopped game.
        before = g.state()
        os.kill(g.proc.pid, signal.SIGSTOP)
        try:
            g.move_relative(MOTION, 0)
            time.sleep(0.4)
        finally:
            os.kill(g.proc.pid, signal.SIGCONT)
        first, shot = turned(g, back, "turned-stretched")
        stretched = g.state()
        c2 = pillar(shot)
        print("stretched: frames %d to %d, %d ms; yaw %.4f; pillar %r" % (
            before["frame"], first["frame"], first["ticks"] - before["ticks"], stretched["yaw"], c2))
        t.check(first["ticks"] - before["ticks"] >= 400 and first["frame"] - before["frame"] <= 4,
                "the motion was read in the frame the stop stretched (%d ms, %d frames on)"
                % (first["ticks"] - before["ticks"], first["frame"] - before["frame"]))
        t.check(abs(stretched["yaw"] - back["yaw"] - TURN) < 0.01,
                "the stretched frame turns as far as a normal one (%.4f against %.4f degrees)"
                % (stretched["yaw"] - back["yaw"], normal["yaw"] - start["yaw"]))
        t.check(c1 is not None and c2 is not None and abs(c2 - c1) <= 1,
                "the pillar stands in the same column after either turn (%r, %r)" % (c1, c2))
        t.check(g.close() == 0, "closing the window exits with 0")


run_test(main)

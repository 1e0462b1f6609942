"""The same mouse motion turns the view as far on a stretched frame as on a normal one. In a
stored flat world a tall pillar stands ahead; its column on screen tells how far the view has
turned. The pointer moves 40 pixels right during normal play, and back; then the game is
stopped (SIGSTOP), the same 40 pixels are moved while it stands, and it goes on (SIGCONT)
after 0.4 s: the frame that reads the motion lasted that long. Both turns must put the pillar
in the same column, and turning back puts it where it began.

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
MOTION = 40  # pixels: 0.12 rad, the pillar moves about 35 pixels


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


def settle(g, name, before=None):
    """The view once it stands still (after it left `before`, when given)."""
    leaving = None if before is None else (lambda s: pillar(s) == before)
    return route.settled(g, name, leaving=leaving)


def main(t):
    atlas = mv.Atlas()
    with Game(t, files=dict(TOGGLES, **fixture().files())) as g:
        main_page = route.to_main_page(t, g, atlas, load_button=True)
        memory = route.load_world(t, g, atlas, main_page)
        start = route.settled(g, "start", leaving=lambda s: mv.matches(s, memory, atlas) or s.pixel(5, 5) == (0, 0, 0))
        c0 = pillar(start) if start is not None else None
        t.check(c0 is not None, "the pillar stands ahead (column %r)" % c0)
        if c0 is None:
            return

        g.move_relative(MOTION, 0)
        normal = settle(g, "turned", c0)
        c1 = pillar(normal) if normal is not None else None
        g.move_relative(-MOTION, 0)
        back = settle(g, "back", c1)
        c_back = pillar(back) if back is not None else None
        print("pillar: start %r, turned %r, back %r" % (c0, c1, c_back))
        t.check(c1 is not None and abs(c1 - c0) > 20, "the motion turns the view (%r to %r)" % (c0, c1))
        t.check(c_back is not None and abs(c_back - c0) <= 1, "the motion back turns it back (%r)" % c_back)

        # The same motion into a stopped game: the frame that reads it lasts 0.4 s or more.
        os.kill(g.proc.pid, signal.SIGSTOP)
        try:
            g.move_relative(MOTION, 0)
            time.sleep(0.4)
        finally:
            os.kill(g.proc.pid, signal.SIGCONT)
        stretched = settle(g, "turned-stretched", c_back)
        c2 = pillar(stretched) if stretched is not None else None
        print("pillar after the stretched frame: %r" % c2)
        t.check(c2 is not None and c1 is not None and abs(c2 - c1) <= 1.5,
                "the stretched frame turns the view as far as the normal one (%r against %r)" % (c2, c1))
        t.check(g.close() == 0, "closing the window exits with 0")


run_test(main)

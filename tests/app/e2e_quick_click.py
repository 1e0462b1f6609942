"""A click that goes down and up within one frame still acts. The game is held still (SIGSTOP)
while the right button goes down and up, so that both changes arrive in the same frame, as
they do on a slow machine when a click is shorter than a frame; the frame must see the press,
and a block goes onto the ground ahead. Then a release and a new press within one frame: the
second click must act too.

Fixture: ground in rows 0 and 1, the eye stored at (128, 3, 128) looking along +z; tilted
until the horizon stands near the top of the window, the view meets the ground a cell or two
ahead. The selected item at the start is 0, the first block.
"""

import os
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import World, leave_world, load_stored_world, saved_cells, tilt_down_to  # noqa: E402


def fixture():
    w = World()
    w.fill_rows(1, 1)
    w.spawn = (128, 3, 128)
    return w


def within_one_frame(g, *steps):
    """Sends xdotool steps while the game is stopped: it meets them all in its next frame."""
    os.kill(g.proc.pid, signal.SIGSTOP)
    try:
        g.xdotool(*steps)
    finally:
        os.kill(g.proc.pid, signal.SIGCONT)


def main(t):
    original = fixture()
    with Game(t, files=original.files()) as g:
        load_stored_world(g)
        h = tilt_down_to(g, 55)
        t.check(10 <= h <= 60, "the view is tilted onto the ground ahead (horizon at row %d)" % h)

        before = g.screenshot("before")
        within_one_frame(g, "mousedown", 3, "mouseup", 3)
        first = g.wait_state(lambda s: s.difference(before) > 2000, "first-click")
        t.check(first is not None, "a right click within one frame puts a block on the ground")

        # The button is up again. A frame that meets the release of one click and the press
        # of the next must still let the second act: press, then release and press at once.
        if first is not None:
            g.xdotool("mousedown", 3)
            held = g.wait_state(lambda s: s.difference(first) > 2000, "held")
            t.check(held is not None, "a press held over frames puts the next block")
            if held is not None:
                within_one_frame(g, "mouseup", 3, "mousedown", 3)
                again = g.wait_state(lambda s: s.difference(held) > 2000, "pressed-again")
                t.check(again is not None, "a release and a new press within one frame put a third block")
            g.xdotool("mouseup", 3)

        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)
        cells = saved_cells(g)
        added = [i for i in range(len(cells)) if cells[i] != original.cells[i]]
        t.check(len(added) == 3 and all(cells[i] == 1 for i in added),
                "the saved world holds the three blocks placed and nothing else changed (%d cells)" % len(added))


run_test(main)

"""The help over the view (F1) in a stored world of one's own, with "key.jump = j, space" in
tovarine.conf: a long row of explosives is lit with the igniter (the hotbar's stored first
slot), then F1 shows the help, which lists the rebound jump keys, and the world stands still
under it: over three seconds of the game's clock not one primed explosive goes off. F1 closes it
and the chain goes on. F1 and Escape close it as well; Escape outside the help quits as before.
"""

import gzip
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import Font, World, load_stored_world  # noqa: E402

EXPLOSIVE, IGNITER = 47, 45
CONF = b"key.jump = j, space\n"


def fixture():
    w = World()
    w.fill_rows(1, 1)
    for x in range(126, 131):  # a wall of explosives straight ahead of the eye
        for y in range(2, 6):
            w.set(x, y, 131, EXPLOSIVE)
    for x in range(80, 177):  # and a long row beside it on the ground: a chain of many seconds
        w.set(x, 2, 131, EXPLOSIVE)
    w.spawn = (128, 3, 128)
    files = w.files()
    hotbar = struct.pack("<10i", 0, IGNITER, 1, 2, 3, 4, 5, 6, 7, 8)
    files["World1.dump.hotbar.gz"] = gzip.compress(hotbar)
    files["toggles.settings.gz"] = gzip.compress(bytes([1, 1, 0]))  # night and animals off
    files["tovarine.conf"] = CONF
    return files


def main(t):
    font = Font()
    with Game(t, files=fixture()) as g:
        load_stored_world(g, font)
        g.wait_state(lambda s: s["item"] == IGNITER, "the stored hotbar holds the igniter")
        g.wait_state(lambda s: s["aim"]["cell"][2] == 131, "the wall of explosives is aimed at")
        g.press(3)
        g.wait_state(lambda s: s["primed"] > 0, "the igniter primes the explosives")
        g.key("F1")
        paused = g.wait_state(lambda s: s["help"] and s["paused"], "F1 shows the help and pauses the world")
        held = g.wait_state(lambda s: s["ticks"] >= paused["ticks"] + 3000, "three seconds under the help")
        t.check(held["primed"] == paused["primed"] and held["paused"],
                "no fuse runs on under the help: %d primed, then %d" % (paused["primed"], held["primed"]))
        shot = g.wait_view(lambda s: font.find(s, "jump, fly up: j, space"), "help-shown")
        t.check(shot is not None, "the help lists the rebound jump keys \"j, space\"")
        t.check(shot is not None and font.find(shot, "this help: f1"), "and the help key")

        g.key("F1")
        closed = g.wait_state(lambda s: not s["help"], "F1 again closes the help")
        g.wait_state(lambda s: s["primed"] != closed["primed"], "the chain goes on after the help")
        t.check(g.wait_view(lambda s: not font.find(s, "jump, fly up: j, space"), "help-gone") is not None,
                "the help is gone from the view")

        g.key("F1")
        g.wait_state(lambda s: s["help"], "F1 shows the help again")
        g.key("Escape")
        g.wait_state(lambda s: not s["help"], "Escape closes the help")
        g.wait_frames(5)
        t.check(g.running(), "and does not quit the game")
        g.key("Escape")
        t.check(g.wait_exit(60) == 0, "Escape outside the help quits as before, with 0")
        t.check(os.path.exists(g.path("World1.dump.gz")), "the world was saved on the way out")


run_test(main)

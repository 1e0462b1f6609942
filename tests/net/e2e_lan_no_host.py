"""Joining with nobody hosting: "Connecting to server", about two seconds of waiting, then the
main menu again, and no world slot written."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402


def main(t):
    with Game(t, label="join", args=lan.ARGS, files=lan.STILL) as g:
        g.wait_window()
        p = lan.Player(t, g, 0)
        main_page = p.through_splash()
        p.click(mv.main_page(lan.W, lan.H, load_button=False), "connect")
        memory = mv.memory_page(lan.W, lan.H)
        p.expect(memory, "memory")
        p.click(memory, "conservative")
        started = time.time()
        # Back on the main page (reached from a game: with the Load World button).
        back = g.wait_screenshot(lambda s: mv.matches(s, mv.main_page(lan.W, lan.H, load_button=True), p.atlas),
                                 "menu-again", timeout=15)
        waited = time.time() - started
        t.check(main_page is not None and back is not None, "the main menu shows again after the search")
        t.check(1.5 <= waited, "the search lasted about two seconds (%.1f s)" % waited)
        t.check(g.running(), "the game keeps running")
        worlds = [f for f in g.written_files() if f.startswith("World")]
        t.check(worlds == [], "no world slot is written (got %r)" % worlds)
        out = g.output()
        t.check("Exception" not in out, "nothing is printed for a search that found nobody")
        t.check(g.close() == 0, "the game ends normally")


run_test(main)

"""Joining that finds no world: with nobody hosting ("Connecting to server", about two seconds
of waiting), and with the joining player's game port already taken by another program (the
network set-up fails at once, "Network setup failed!"). Each time the main menu shows again and
no world slot is written."""

import os
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402

JOIN_GAME_PORT = 1101  # UDP, the joining player's own address


def join_once(t, name, min_wait, printed):
    with Game(t, label=name, args=lan.ARGS, files=lan.STILL) as g:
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
        t.check(main_page is not None and back is not None, "%s: the main menu shows again" % name)
        if min_wait:
            t.check(min_wait <= waited, "%s: the search lasted about two seconds (%.1f s)" % (name, waited))
        t.check(g.running(), "%s: the game keeps running" % name)
        worlds = [f for f in g.written_files() if f.startswith("World")]
        t.check(worlds == [], "%s: no world slot is written (got %r)" % (name, worlds))
        out = g.output()
        if printed:
            t.check(printed in out, "%s: %r is printed (got %r)" % (name, printed, out))
        else:
            t.check("Exception" not in out, "%s: nothing is printed (got %r)" % (name, out))
        t.check(g.close() == 0, "%s: the game ends normally" % name)


def main(t):
    join_once(t, "nobody-hosts", 1.5, None)
    # Another program holds the joining player's game port on its own address.
    blocker = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    blocker.bind((lan.own_address(), JOIN_GAME_PORT))
    try:
        join_once(t, "port-taken", 0, "Exception: Network setup failed!\n")
    finally:
        blocker.close()


run_test(main)

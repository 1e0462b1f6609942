"""A hundred joins of the real game against a scripted host that answers the discovery request
the moment it arrives (and takes no connection). The joining game listens before its request
leaves, so every join hears the answer: each one gets as far as the refused connection and says
so, none reports "no host" (which prints nothing and waits two seconds), and none stores a world
slot. The loop is bounded: a hundred joins, each waited for with the harness's deadline."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Game, run_test  # noqa: E402

JOINS = 100
REFUSED = "Exception: Receive terrain failed!\nConnection failed: Connection refused\n"


def main(t):
    host = lan.ScriptedHost()
    try:
        with Game(t, label="joiner", args=lan.ARGS, files=lan.STILL) as g:
            g.wait_window()
            p = lan.Player(t, g, 0)
            p.through_splash()
            heard = 0
            for i in range(JOINS):
                lan.join_by_menu(p, i > 0)
                g.wait_state(lambda s: s["screen"] == "menu" and s["page"] == "main", "the menu after join %d" % i)
                heard = g.output().count(REFUSED)
                if heard != i + 1:
                    break
            t.check(heard == JOINS, "every join heard the host: %d of %d reached its connection (requests %d)"
                    % (heard, JOINS, host.requests))
            t.check("Exception" not in g.output().replace(REFUSED, ""), "nothing else is printed")
            worlds = [f for f in g.written_files() if f.startswith("World")]
            t.check(worlds == [], "no world slot is written (got %r)" % worlds)
            t.check(g.close() == 0, "the game ends normally")
    finally:
        host.close()


run_test(main)

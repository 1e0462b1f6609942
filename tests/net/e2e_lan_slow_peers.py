"""Peers that stall the world transfer, against the real game inside the test's network
namespace. Neither side freezes: while a scripted player that connected reads not one byte,
the hosting game goes on drawing and turning; 10 s after the last byte moved it ends the game
with a message and goes back to its menu with its own world stored whole. A joining game whose
host goes silent inside the world shows "Loading world" frame after frame, quits at once on
Escape or when its window is closed, and otherwise gives up 10 s after the last byte; a host that closes inside the world
ends the join at once. A join that did not receive the whole world stores no world slot."""

import gzip
import os
import socket
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Game, run_test, wait_until  # noqa: E402
import menu_views as mv  # noqa: E402

W, H = lan.W, lan.H
CELLS = 4194304
HOST_GAVE_UP = "Exception: Failed to send blocked!\nTimeout: the other player took no byte of the world for 10 seconds\n"
JOIN_GAVE_UP = "Exception: Failed to receive blocked!\nTimeout: no byte of the world arrived for 10 seconds\n"


def world_slots(g):
    return [f for f in g.written_files() if f.startswith("World")]


def host_with_a_player_who_reads_nothing(t):
    with Game(t, label="host", args=lan.ARGS, files=lan.STILL) as g:
        g.wait_window()
        p = lan.Player(t, g, 0)
        p.through_splash()
        p.click(mv.main_page(W, H, load_button=False), "newWorldServer")
        g.wait_state(lambda s: s["page"] == "newWorld", "the new world page")
        p.click(mv.new_world_page(W, H), "flat")
        g.wait_state(lambda s: s["page"] == "memory", "the memory page")
        p.click(mv.memory_page(W, H), "conservative")
        g.wait_state(lambda s: s["screen"] == "scene" and s["lan"]["role"] == "host", "the host's world")

        own = lan.own_address()
        replies = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        replies.bind((own, 14243))
        replies.settimeout(20)
        ask = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        ask.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        ask.bind(("0.0.0.0", 0))
        ask.sendto(lan.discovery(own), ("255.255.255.255", 14242))
        reply, _ = replies.recvfrom(1024)
        t.check(lan.discovery_text(reply) == own, "the host answers with its address")
        player = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        player.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)  # the host soon waits on us
        player.bind((own, 0))
        player.connect((own, 1100))
        connected = time.time()
        try:
            serving = g.wait_state(lambda s: s["lan"]["serving"], "the host sends the world")
            # The host's frames go on while the player takes nothing: it turns on the cursor key.
            g.key_down("Left")
            turned = g.wait_state(lambda s: s["lan"]["serving"] and s["frame"] >= serving["frame"] + 60
                                  and abs(s["yaw"] - serving["yaw"]) > 5, "the host turns while it serves",
                                  required=False)
            g.key_up("Left")
            t.check(turned is not None, "host: 60 frames and more drawn, and the view turned, while serving")
            shot = g.screenshot("host-while-serving")
            t.check(lan.near(shot.pixel(W // 2, 3), lan.SKY, 30), "host: the world is on screen while it serves")
            t.check(g.state()["lan"]["serving"], "host: still serving after the look (the player read nothing)")

            wait_until(lambda: HOST_GAVE_UP in g.output(), timeout=60)
            gave_up = time.time() - connected
            t.check(HOST_GAVE_UP in g.output(), "host: the message names the 10 s without progress (got %r)"
                    % g.output())
            t.check(gave_up >= 9.5, "host: not before 10 s without a byte (%.1f s)" % gave_up)
            g.wait_state(lambda s: s["screen"] == "menu", "the host's menu again")
        finally:
            player.close()
            replies.close()
            ask.close()
        with gzip.open(g.path("World1.dump.gz"), "rb") as f:
            image = f.read()
        t.check(len(image) == CELLS, "host: its own world is stored whole (%d bytes)" % len(image))
        t.check(any(image) and len(set(image[10 * 16384 + y * 256 + 10] for y in range(64))) > 1,
                "host: the stored world is the flat world, not an empty one")
        t.check(g.close() == 0, "host: the game ends normally")


class SilentHost:
    """Serves `size` bytes of a world of stone (cells 1), then either closes or holds the
    connection without a further byte until released."""

    def __init__(self, size, hold):
        self.size, self.hold = size, hold
        self.released = threading.Event()
        self.last_byte = None

    def __call__(self, conn):
        conn.sendall(bytes([1]) * self.size)
        self.last_byte = time.time()
        if self.hold:
            self.released.wait(120)


def join_a_stalling_host(t, name, size, hold, leave):
    serve = SilentHost(size, hold)
    host = lan.ScriptedHost(serve)
    try:
        with Game(t, label=name, args=lan.ARGS, files=lan.STILL) as g:
            g.wait_window()
            p = lan.Player(t, g, 0)
            p.through_splash()
            lan.join_by_menu(p, False)
            if hold:
                loading = g.wait_state(lambda s: s["screen"] == "join" and s["receiving"], "the world arrives")
                again = g.wait_state(lambda s: s["screen"] != "join" or s["frame"] >= loading["frame"] + 30,
                                     "frames while the host is silent")
                t.check(again["screen"] == "join", "%s: 30 frames drawn while waiting for the world" % name)
                shot = g.wait_screenshot(lambda s: mv.matches(s, mv.message_frame(W, H, "Loading world"), p.atlas),
                                         name + "-loading")
                t.check(shot is not None, "%s: the window shows \"Loading world\"" % name)
            if leave == "escape":
                g.key("Escape")
                code = g.wait_exit(20)
                t.check(code == 0, "%s: Escape ends the game at once (exit %r)" % (name, code))
            elif leave == "close":
                code = g.close()
                t.check(code == 0, "%s: closing the window ends the game at once (exit %r)" % (name, code))
            else:
                expected = JOIN_GAVE_UP if hold else (
                    "Exception: Receive terrain failed!\nThe host closed the connection after %d of %d bytes of "
                    "the world\n" % (size, CELLS + 4))
                wait_until(lambda: expected in g.output(), timeout=60)
                t.check(expected in g.output(), "%s: %r is printed (got %r)" % (name, expected, g.output()))
                if hold:
                    waited = time.time() - serve.last_byte
                    t.check(waited >= 9.5, "%s: not before 10 s without a byte (%.1f s)" % (name, waited))
                g.wait_state(lambda s: s["screen"] == "menu" and s["page"] == "main", "the menu again")
                t.check(g.close() == 0, "%s: the game ends normally" % name)
            t.check(world_slots(g) == [], "%s: no world slot is written (got %r)" % (name, world_slots(g)))
    finally:
        serve.released.set()
        host.close()


def main(t):
    host_with_a_player_who_reads_nothing(t)
    join_a_stalling_host(t, "silent-then-escape", 1 << 20, hold=True, leave="escape")
    join_a_stalling_host(t, "silent-then-window-closed", 1 << 20, hold=True, leave="close")
    join_a_stalling_host(t, "silent-then-given-up", 1 << 20, hold=True, leave=None)
    join_a_stalling_host(t, "closed-inside-the-world", 2 << 20, hold=False, leave=None)


run_test(main)

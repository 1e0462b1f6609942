"""Shared pieces of the LAN end-to-end tests: the namespace guard, the window size and the
menu's button positions for it, and the settings file that keeps the view still (no night, no
animals, no sound)."""

import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
import menu_views as mv  # noqa: E402
from harness import wait_until  # noqa: E402

W, H = 512, 360  # two windows one above the other on the 1024 x 768 virtual screen
ARGS = ["scrW", str(W), "scrH", str(H)]
SKY = (160, 177, 230)  # the scene's clear colour
STILL = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 1]))}  # night, animals, sound off


def inside_own_namespace():
    """True only inside the network namespace that lan-netns.sh made for this run."""
    name, outer = os.environ.get("TOV_LAN_NETNS"), os.environ.get("TOV_LAN_OUTER_NS")
    if not name or not outer:
        return False
    try:
        made, me = os.stat("/run/netns/" + name), os.stat("/proc/self/ns/net")
    except OSError:
        return False
    return (made.st_ino, made.st_dev) == (me.st_ino, me.st_dev) and "net:[%d]" % me.st_ino != outer


def require_namespace():
    if not inside_own_namespace():
        print("LAN tests run only inside their own network namespace: tests/net/lan-netns.sh ctest -L lan")
        sys.exit(77)


def own_address():
    """The namespace's interface address (the one the game reports)."""
    import socket
    import fcntl
    import struct
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        packed = fcntl.ioctl(s.fileno(), 0x8915, struct.pack("256s", b"t0"))  # SIOCGIFADDR
        return socket.inet_ntoa(packed[20:24])
    finally:
        s.close()


def near(p, q, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


class Player:
    """One copy of the game and the menu pages it walks through; its window stays at
    (0, `y`)."""

    def __init__(self, t, game, y):
        self.t, self.g, self.y = t, game, y
        self.atlas = mv.Atlas()

    def place_window(self):
        """Puts the window back in its half of the screen (entering a world centres it) and
        waits until the X server has it there."""
        self.g.xdotool("windowmove", self.g.window, 0, self.y)

        def placed():
            text = self.g.xdotool("getwindowgeometry", "--shell", self.g.window)
            values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
            return values.get("X") == "0" and values.get("Y") == str(self.y)
        wait_until(placed, timeout=10)

    def expect(self, page, name, timeout=None):
        shot = self.g.wait_view(lambda s: mv.matches(s, page, self.atlas), name, timeout=timeout)
        if shot is None:
            bad = mv.mismatches(self.g.screenshot(name + "-last"), page, self.atlas)
            self.t.check(False, "%s %s: the page as predicted (%d pixels differ)" % (self.g.label, name, len(bad)))
        return shot

    def focus(self):
        """Gives this window the keyboard (waited for); the other window's world lets go of
        the pointer once it has noticed, which point_at waits for."""
        self.g.focus()

    def point_at(self, x, y, timeout=5):
        """Moves the pointer into this window at (x, y) and waits until it is really there:
        while the other window still holds the pointer, the move is repeated."""
        deadline = time.time() + timeout
        while True:
            self.g.move(x // 2, y // 2)  # two motions: the game learns that the pointer came in
            time.sleep(0.1)
            self.g.move(x, y)
            time.sleep(0.1)
            where = dict(kv.split(":") for kv in self.g.xdotool("getmouselocation").split())
            if int(where.get("window", "0")) == self.g.window or time.time() > deadline:
                return
            time.sleep(0.2)

    def click(self, page, key):
        self.focus()
        x, y = page.centre_of(key)
        self.point_at(x, y)
        self.g.press()

    def through_splash(self):
        """Return until the main page shows: a press that came before the title screen took
        input is repeated (the menu itself ignores Return)."""
        main = mv.main_page(W, H, load_button=False)
        self.g.focus()
        shot = self.g.press_until("Return", lambda s: mv.matches(s, main, self.atlas), "main")
        return shot if shot is not None else self.expect(main, "main", timeout=0)

    def expect_world(self, name, timeout=30):
        shot = self.g.wait_screenshot(lambda s: near(s.pixel(W // 2, 3), SKY, 30), name, timeout=timeout)
        self.place_window()
        self.t.check(shot is not None, "%s %s: a world under the sky" % (self.g.label, name))
        return shot


def discovery(text):
    """A 512-byte discovery datagram naming `text`."""
    raw = text.encode()
    return raw + bytes(512 - len(raw))


def discovery_text(datagram):
    return datagram.split(b"\0", 1)[0].decode("ascii", "replace")


def join_by_menu(player, came_from_game):
    """Connect, then Conservative on the memory page: the game starts its join."""
    g = player.g
    player.click(mv.main_page(W, H, load_button=came_from_game), "connect")
    g.wait_state(lambda s: s["screen"] == "menu" and s["page"] == "memory", "the memory page")
    player.click(mv.memory_page(W, H), "conservative")
    g.wait_state(lambda s: s["screen"] != "menu", "the join begins")


class ScriptedHost:
    """A host for a joining game: answers each discovery request at once (on a thread of its
    own), and with `serve(connection)` given, accepts the connections on TCP port 1100 and hands
    each to it; without it nothing listens there (the connection is refused)."""

    def __init__(self, serve=None):
        import socket
        import threading
        self.requests = 0
        self.serve = serve
        self.stopping = threading.Event()
        self.disc = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.disc.bind(("0.0.0.0", 14242))
        self.disc.settimeout(0.1)
        self.listener = None
        if serve:
            self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            self.listener.bind(("0.0.0.0", 1100))
            self.listener.listen(4)
            self.listener.settimeout(0.1)
        self.threads = [threading.Thread(target=self._answer, daemon=True)]
        if serve:
            self.threads.append(threading.Thread(target=self._accept, daemon=True))
        for th in self.threads:
            th.start()

    def _answer(self):
        import socket
        reply = discovery(own_address())
        while not self.stopping.is_set():
            try:
                data, _ = self.disc.recvfrom(1024)
            except socket.timeout:
                continue
            if len(data) != 512:
                continue
            self.disc.sendto(reply, (discovery_text(data), 14243))  # no delay at all
            self.requests += 1

    def _accept(self):
        import socket
        while not self.stopping.is_set():
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            conn.settimeout(None)
            try:
                self.serve(conn)
            finally:
                conn.close()

    def close(self):
        self.stopping.set()
        for th in self.threads:
            th.join(5)
        self.disc.close()
        if self.listener:
            self.listener.close()

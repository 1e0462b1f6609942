"""Measures what a flood of entity-add datagrams does to a hosting game: the real game hosts a
flat world (performance mode) under a virtual X server inside the LAN namespace, a scripted
player joins it (the real discovery and world transfer), sends only its position for a while
(a quiet game), then floods entity adds from its game port as fast as it can, with its
position in between: one record over and over (only the handling costs) or each a new record
(the world also grows, at most to the bound). Quiet and flooded phases take turns. Prints the
median working time per frame (the pacing sleep left out) and the frames per second of each
phase and of each kind together, the ratios to the quiet phases, and how many records the
world holds when it is saved afterwards (a world is cut at 65,536).

    tests/net/lan-netns.sh python3 tests/net/flood_bench.py [seconds per phase] [frame log]

The frame times come from a preloaded library that logs each buffer swap (see
scripts/lan-flood-bench.sh, which builds it and runs this inside the namespace)."""

import gzip
import os
import socket
import statistics
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import lan_support as lan  # noqa: E402

lan.require_namespace()
from harness import Display, Game, TestRun  # noqa: E402
import menu_views as mv  # noqa: E402

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 5
LOG = sys.argv[2] if len(sys.argv) > 2 else os.path.abspath("flood-frames.txt")
FLOOD_CAP = 2_000_000  # datagrams at most, whatever the time


def message(kind, payload=b""):
    return bytes([kind]) + payload + bytes(64 - len(payload))


def position(x, y, z, yaw):
    return message(3, struct.pack("<ffff", x, y, z, yaw) + b"\0")


def entity_add(i):
    """Record i of the flood: all distinct, spread over the whole world."""
    i = (i * 40503) % (256 * 62 * 256)
    x, y, z = i % 256, 1 + (i // 256) % 62, (i // (256 * 62)) % 256
    return message(1, struct.pack("<iiiii", x, y, z, i % 10, 5))


def join(own):
    """The scripted player's side of discovery and transfer; returns the game socket."""
    reply = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    reply.bind((own, 14243))
    game = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    game.bind((own, 1101))
    ask = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    ask.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    ask.bind(("0.0.0.0", 0))
    ask.sendto(own.encode() + bytes(512 - len(own)), ("255.255.255.255", 14242))
    reply.settimeout(10)
    data, _ = reply.recvfrom(512)
    host = data.split(b"\0")[0].decode()
    tcp = socket.socket()
    tcp.bind((own, 0))
    tcp.settimeout(20)
    tcp.connect((host, 1100))
    got = 0
    while True:
        chunk = tcp.recv(1 << 20)
        if not chunk:
            break
        got += len(chunk)
    tcp.close()
    return game, (host, 1100), got


def phase(game, host, seconds, flood, first=0):
    """Position messages every 66 ms; with `flood` "new", entity adds (records `first`,
    `first` + 1, ...) in every moment between; with "repeat", record 0 again and again (the
    world refuses every copy after the first: only the handling costs)."""
    start = time.monotonic()
    next_position, sent = start, 0
    while time.monotonic() - start < seconds:
        now = time.monotonic()
        if now >= next_position:
            game.sendto(position(128.5, 20.0, 120.0, 0.0), host)
            next_position = now + 0.066
        elif flood and sent < FLOOD_CAP:
            try:
                game.sendto(entity_add(first + sent if flood == "new" else 0), host)
                sent += 1
            except BlockingIOError:
                pass
        else:
            time.sleep(0.005)
    return start, time.monotonic(), sent


def frames(log, start, end):
    """Working times (ms) of the frames that ended in [start + 1, end] (monotonic seconds)."""
    work = []
    with open(log) as f:
        for line in f:
            t, w = (float(v) for v in line.split()[:2])
            if start + 1.0 <= t / 1000.0 <= end:
                work.append(w)
    return work


def main():
    t = TestRun("flood-bench")
    display = Display()
    t.on_cleanup(display.stop)
    if os.path.exists(LOG):
        os.remove(LOG)
    env = {"LD_PRELOAD": os.environ.get("FLOOD_PRELOAD", ""), "FRAME_LOG": LOG}
    g = Game(t, label="flood-host", args=lan.ARGS, display=display, files=lan.STILL, env=env).start()
    g.wait_window()
    p = lan.Player(t, g, 0)
    p.through_splash()
    p.click(mv.main_page(lan.W, lan.H, load_button=False), "newWorldServer")
    new_world = mv.new_world_page(lan.W, lan.H)
    p.expect(new_world, "new-world")
    p.click(new_world, "flat")
    memory = mv.memory_page(lan.W, lan.H)
    p.expect(memory, "memory")
    # Performance mode builds the whole world at the start, so the geometry drawn stays the
    # same from phase to phase (conservative mode keeps adding sections over time).
    p.click(memory, "performance")
    if p.expect_world("waiting") is None:
        sys.exit("the host's world did not show")
    game, host, image = join(lan.own_address())
    game.setblocking(False)
    time.sleep(1.0)  # the transfer's frame passes
    # Quiet and flooded phases take turns, so a busy moment of the machine falls on both.
    phases = []
    offset = 0
    for flood in (None, "repeat", None, "new", None, "repeat", None, "new", None):
        start, end, sent = phase(game, host, SECONDS, flood, offset)
        if flood == "new":
            offset += sent
        phases.append(("flood " + flood if flood else "quiet", start, end, sent))
    game.close()
    g.close()

    print("world image received by the scripted player: %d bytes" % image)
    print("%-13s %18s %10s %18s" % ("phase", "median work (ms)", "frames/s", "entity adds sent"))
    pooled, seconds = {}, {}
    for name, start, end, sent in phases:
        work = frames(LOG, start, end)
        pooled.setdefault(name, []).extend(work)
        seconds[name] = seconds.get(name, 0.0) + end - start - 1.0
        fps = len(work) / max(end - start - 1.0, 1e-9)
        print("%-13s %18.2f %10.1f %18d" % (name, statistics.median(work) if work else float("nan"), fps, sent))
    summary = {name: (statistics.median(work), len(work) / seconds[name]) for name, work in pooled.items()}
    for name in ("quiet", "flood repeat", "flood new"):
        work, fps = summary[name]
        ratio = "" if name == "quiet" else "  (flood / quiet: work %.2f, frames per second %.2f)" % (
            work / summary["quiet"][0], fps / summary["quiet"][1])
        print("all %-13s median work %6.2f ms, %5.1f frames/s%s" % (name + ":", work, fps, ratio))
    with gzip.open(g.path("World1.dump.edescr.gz"), "rb") as f:
        saved = struct.unpack("<i", f.read(4))[0]
    print("entity records in the saved world: %d (a world holds at most 65536)" % saved)
    t.cleanup()


main()

"""A daylight step in the real program shows no seam between chunks lit for two daylights.

A stored flat world (grass on stone, animals off) is loaded in each memory mode with the eye at
the world's corner (8, 12, 8), looking along +z over the chunks of the first column: the chunks
a relighting in grid order would reach first. Once the picture has settled, the game's clock is
moved on 96 s (a preloaded shift of SDL_GetTicks, tests/support/TickShift.c) to the first
daylight step of the cycle. The walk waits (by the game's report of itself) for the frame after
the step's frame, whose picture shows the darker sky, then takes a screenshot after each of the
next frames: every one of them must be the picture of the first (the whole ground relit at
once, so no chunk changes afterwards), and in that picture every ground pixel must have darkened with the
sky (a chunk left at the old daylight keeps its old pixels: a seam).
"""

import gzip
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
from harness import DEADLINE, Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402

W, H = 800, 480
SKY = (160, 177, 230)  # the clear colour at full daylight
SKY_AT = (W - 20, 40)  # above the horizon, right of the read-out
GROUND = (0, 248, W - 240, 420)  # below the horizon (row 240) and its edge, above the item bar, left of the held item
CROSS = (W // 2 - 16, H // 2 - 16, W // 2 + 16, H // 2 + 16)  # the cross-hair, white at any daylight
SERIES = 12  # frames after the step, each one screenshot

# Left out of every comparison: the read-out's frame-rate line, which differs from frame to
# frame, and the band of the horizon, where conservative mode goes on building the far chunks
# (one section a second each) long after the near ground has settled.
HORIZON = (0, 236, W, 248)
_X0 = 10 - int(-32 * (H / 320.0 * 1.5))
FPS_BOX = (_X0 - 2, 20 - 10 - 2, _X0 + 11 * 9 + 2, 20 + 2)


def flat_world():
    """The files of a stored flat world: stone up to y = 9, grass at y = 10, the eye at the
    corner; animals off."""
    image = bytearray(256 * 64 * 256)
    for x in range(256):
        for y in range(11):
            base = x * 16384 + y * 256
            image[base:base + 256] = (b"\x01" if y == 10 else b"\x02") * 256
    return {
        "World1.dump.gz": gzip.compress(bytes(image), 1),
        "World1.dump.edescr.gz": gzip.compress(struct.pack("<i", 0)),
        "World1.dump.entities.gz": gzip.compress(b""),
        "World1.dump.spawnpos.gz": gzip.compress(struct.pack("<3i", 8, 12, 8)),
        "toggles.settings.gz": gzip.compress(b"\0\1\0"),  # night on, animals off, sound on
    }


def in_box(x, y, box):
    x0, y0, x1, y1 = box
    return x0 <= x < x1 and y0 <= y < y1


def compared(x, y):
    return not in_box(x, y, FPS_BOX) and not in_box(x, y, HORIZON)


def differing(a, b):
    """How many pixels differ between two screenshots, outside the frame-rate line and the
    horizon."""
    if a.rgb == b.rgb:
        return 0
    n = 0
    stride = a.width * 3
    for y in range(a.height):
        ra, rb = a.rgb[y * stride:(y + 1) * stride], b.rgb[y * stride:(y + 1) * stride]
        if ra != rb:
            n += sum(1 for x in range(a.width) if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3] and compared(x, y))
    return n


def unevenly_relit(before, after):
    """Ground pixels that did not darken with the sky. The clear colour, the fog colour and every
    baked vertex colour are the daylight times a fixed colour, so a picture relit everywhere is
    the picture before times the ratio of the two daylights, to within the rounding of 8-bit
    pixels; a chunk left at the old daylight keeps its old pixels. Returns the sampled ground
    pixels (green, the brightest channel of grass) more than 3 levels off that ratio, and the
    ratio."""
    k = after.pixel(*SKY_AT)[2] / float(before.pixel(*SKY_AT)[2])
    x0, y0, x1, y1 = GROUND
    off = [(x, y) for y in range(y0, y1, 2) for x in range(x0, x1, 2)
           if not in_box(x, y, CROSS) and abs(after.pixel(x, y)[1] - k * before.pixel(x, y)[1]) > 3]
    return off, k


def grab(g):
    shot = g.grab()
    if shot is None:
        raise RuntimeError("the window could not be captured")
    return shot


def settle(g):
    """The picture of the world once the eye has landed and two pictures three frames apart
    agree (outside the frame-rate line and the horizon); None after the deadline."""
    g.wait_state(lambda s: s["screen"] == "scene", "the world")
    g.wait_still("the eye landed")
    last = grab(g)
    deadline = time.time() + DEADLINE
    while time.time() < deadline and g.running():
        g.wait_frames(3)
        shot = grab(g)
        if shot.pixel(*SKY_AT) == SKY and not differing(last, shot):
            return shot
        last = shot
    return None


def step_in(t, mode):
    shift = os.path.join(t.out_dir, "shift-%s.txt" % mode)
    open(shift, "w").close()
    lib = os.environ.get("TOV_TICK_SHIFT")
    g = Game(t, label=mode, args=["scrW", str(W), "scrH", str(H)], files=flat_world(),
             env={"LD_PRELOAD": lib, "TICK_SHIFT_FILE": shift})
    with g:
        g.wait_window()
        main = mv.main_page(W, H, load_button=True)
        atlas = mv.Atlas()
        if g.press_until("Return", lambda s: mv.matches(s, main, atlas), "main") is None:
            raise RuntimeError("%s: the main page did not show" % mode)
        for page, key in ((main, "loadWorld"), (mv.load_page(W, H, "World1", previous=False, next_=False),
                                                  "loadSelWorld"), (mv.memory_page(W, H), mode)):
            if g.wait_view(lambda s: mv.matches(s, page, atlas), "page") is None:
                raise RuntimeError("%s: the page for %r did not show" % (mode, key))
            x, y = page.centre_of(key)
            g.click_at(int(x), int(y))
        before = settle(g)
        t.check(before is not None, "%s: the world shows at full daylight and settles" % mode)
        if before is None:
            return
        g._keep(before, "before")
        ticks = g.state()["ticks"]
        with open(shift, "w") as f:
            f.write("96000")
        # The clock moves after a buffer swap, so the first report on the moved clock ends the
        # last frame drawn before it; the frame after evaluates the cycle: the step's frame,
        # whose sky was cleared before the step. Judged from the frame after it.
        moved = g.wait_state(lambda s: s["ticks"] >= ticks + 96000, "the clock moved")["frame"]
        g.wait_state(lambda s: s["frame"] > moved + 1, "the frame after the daylight step's")
        first = grab(g)
        t.check(first.pixel(*SKY_AT)[2] < SKY[2] - 10, "%s: the sky has darkened after the step" % mode)
        g._keep(first, "step")
        changes = []
        for k in range(SERIES):
            g.wait_frames(1)
            shot = grab(g)
            n = differing(first, shot)
            if n:
                changes.append((k, n))
                g._keep(shot, "changed")
        t.check(not changes, "%s: every frame after the step's first looks the same; changed (frame, pixels): %s"
                % (mode, changes[:5]))
        off, k = unevenly_relit(before, first)
        t.check(k < 0.95 and not off, "%s: the whole ground darkened with the sky (ratio %.3f) at the step; "
                "%d sampled pixels did not, first %s" % (mode, k, len(off), off[:5]))
        t.check(g.close() == 0, "%s: the game exits with 0" % mode)


def main(t):
    for mode in ("conservative", "performance"):
        step_in(t, mode)


run_test(main)

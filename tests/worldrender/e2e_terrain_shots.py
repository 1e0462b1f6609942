"""Screenshots of every terrain source from the start position, in the real program reached
through the menu as a player reaches it, and the two geometry paths compared on one world.

For each source (landscape, random, flat, sphere, pyramid) three games run:
  1. "make": splash -> Settings -> "animals" off -> Back -> New World -> the source -> a memory
     mode. The new world is shot from the start position once the picture has settled, then the
     player leaves it with O and closes the window; the world's files stay in the working folder.
  2. "vbo" and "va": fresh working folders holding copies of those files (world, companions and
     the settings files the first game wrote); splash -> Load World -> Load sel -> Performance.
     One game draws through buffer objects, the other through client vertex arrays
     (MESA_GL_VERSION_OVERRIDE=1.3). Their settled pictures must agree pixel for pixel outside
     the frame-rate line of the heads-up display, which differs from run to run.
New landscape and random worlds take their seed from the clock, so the comparison runs on one
stored world, never on two generated ones. Animals are switched off on the settings page: they
wander by frame time and would make the pictures of two runs differ.

The sources run side by side (each game has its own virtual X server).
"""

import gzip
import os
import sys
import threading
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu"),
                os.path.join(HERE, "..", "scene")]
from harness import DEADLINE, Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402
import route  # noqa: E402

W, H = 800, 480
SKY = (160, 177, 230)  # the scene's clear colour (0.6289, 0.6953, 0.9)

# (picture name, menu key, memory mode of the game that makes the world, path that makes it)
SOURCES = [
    ("landscape", "perlinNoise", "conservative", "vbo"),
    ("random", "random", "performance", "va"),
    ("flat", "flat", "performance", "vbo"),
    ("sphere", "sphere", "conservative", "va"),
    ("pyramid", "pyramid", "performance", "vbo"),
]

WORLD_FILES = ["World1.dump.gz", "World1.dump.edescr.gz", "World1.dump.entities.gz", "World1.dump.spawnpos.gz"]
SETTINGS_FILES = ["general.settings.gz", "toggles.settings.gz"]

# The heads-up display's frame-rate line: "FPS %ld" at x0 = 10 - trunc(-32 s) with the display's
# scale s = H / 320 * 1.5, bottom edge at H - 20 (10-pixel glyphs, 11-pixel advance). A box
# around the longest line, "FPS 99999", with a little margin; window pixels from the top.
_X0 = 10 - int(-32 * (H / 320.0 * 1.5))
FPS_BOX = (_X0 - 2, 20 - 10 - 2, _X0 + 11 * 9 + 2, 20 + 2)


def outside_fps(x, y):
    x0, y0, x1, y1 = FPS_BOX
    return not (x0 <= x < x1 and y0 <= y < y1)


def differing(a, b, limit=None):
    """Pixels (x, y) where two screenshots differ, outside the frame-rate line (the first
    `limit` of them when a limit is given)."""
    out = []
    if a.rgb == b.rgb:
        return out
    stride = a.width * 3
    for y in range(a.height):
        ra, rb = a.rgb[y * stride:(y + 1) * stride], b.rgb[y * stride:(y + 1) * stride]
        if ra != rb:
            out.extend((x, y) for x in range(a.width)
                       if ra[3 * x:3 * x + 3] != rb[3 * x:3 * x + 3] and outside_fps(x, y))
            if limit is not None and len(out) >= limit:
                return out[:limit]
    return out


def changed(a, b, box, skip, least=20):
    """At least `least` pixels differ between two screenshots inside the box, outside the
    skipped boxes."""
    x0, y0, x1, y1 = box
    n = 0
    for y in range(y0, y1):
        i, j = (y * W + x0) * 3, (y * W + x1) * 3
        if a.rgb[i:j] == b.rgb[i:j]:
            continue
        for x in range(x0, x1):
            k = (y * W + x) * 3
            if a.rgb[k:k + 3] != b.rgb[k:k + 3] and \
                    not any(s[0] <= x < s[2] and s[1] <= y < s[3] for s in skip):
                n += 1
                if n >= least:
                    return True
    return False


# Pages, built once (their predicted pictures are cached on them).
ATLAS = mv.Atlas()
MAIN_FIRST = mv.main_page(W, H, load_button=False)
MAIN_WITH_LOAD = mv.main_page(W, H, load_button=True)
SETTINGS_ON = mv.settings_page(W, H, 4)
SETTINGS_NO_ANIMALS = mv.settings_page(W, H, 4, animals=False)
NEW_WORLD = mv.new_world_page(W, H)
MEMORY = mv.memory_page(W, H)
LOAD_WORLD1 = mv.load_page(W, H, "World1", previous=False, next_=False)


def button_box(page, key):
    """A button's rectangle in window pixels from the top (x0, y0, x1, y1)."""
    x, y, w, h = page.buttons[key]
    return x, H - y - h, x + w, H - y


def shows(shot, page, step=3, tolerance=8):
    """The screenshot shows the page: every sampled pixel outside the page's skipped boxes is
    within a few levels of the predicted colour at it or at a neighbour."""
    if shot is None or (shot.width, shot.height) != (page.w, page.h):
        return False
    img = mv.predict(page, ATLAS)
    rgb = shot.rgb
    for y in range(1, H - 1, step):
        for x in range(1, W - 1, step):
            if any(b[0] <= x < b[2] and b[1] <= y < b[3] for b in page.skip):
                continue
            i = (y * W + x) * 3
            got = rgb[i:i + 3]
            if not any(abs(got[0] - q[0]) <= tolerance and abs(got[1] - q[1]) <= tolerance
                       and abs(got[2] - q[2]) <= tolerance
                       for q in (img[y][x], img[y - 1][x], img[y + 1][x], img[y][x - 1], img[y][x + 1])):
                return False
    return True


# The read-out's "x", "y", "z" lines (white text) stand for "a world is on screen": the menu
# and the message frame have no white there.
READOUT = (_X0, 30, _X0 + 80, 80)


def in_world(shot):
    return shot.count(lambda p: p == (255, 255, 255), READOUT) > 30


class Player:
    """One game driven through the menu. Under load (all sources run at once) a frame can take
    longer than a short press, so presses are held long and repeated while the page they were
    meant for still shows."""

    HOLD = 0.4

    def __init__(self, t, name, g):
        self.t, self.name, self.g = t, name, g

    def grab(self):
        """A screenshot kept in memory only (the harness saves each one it takes)."""
        return self.g.grab()

    def wait(self, predicate, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline and self.g.running():
            shot = self.grab()
            if shot is not None and predicate(shot):
                return shot
            time.sleep(0.15)
        return None

    def expect(self, page, what, timeout=DEADLINE):
        shot = self.wait(lambda s: shows(s, page), timeout)
        if shot is None:
            self.g.screenshot(what + "-missing")
            raise RuntimeError("%s: the %s page did not show" % (self.name, what))
        shot.save_png(os.path.join(self.t.out_dir, "%s-%s.png" % (self.name, what)))

    def click(self, page, key, region=None):
        """Clicks a button until the picture changes (in the region, or anywhere outside the
        page's skipped boxes)."""
        box = region or (0, 0, W, H)
        skip = [] if region else page.skip
        for _ in range(4):
            before = self.grab()
            self.g.click_at(*page.centre_of(key), hold=self.HOLD)
            if self.wait(lambda s: changed(before, s, box, skip), 3) is not None:
                return
        raise RuntimeError("%s: %r was clicked four times and nothing happened" % (self.name, key))

    def enter_menu(self, page):
        self.g.wait_window()
        for _ in range(10):
            self.g.key("Return", hold=self.HOLD)
            if self.wait(lambda s: shows(s, page), 2) is not None:
                return
        raise RuntimeError("%s: Return did not lead from the splash screen to the menu" % self.name)

    def settle(self, what, timeout=60):
        """Waits until the game reports its world at rest (the eye landed, no chunk work left,
        the view unchanged over three frames), then for a picture of the world equal to the one
        before it (outside the frame-rate line); returns it, or None. When it does not settle,
        the last two pictures are kept and the box of their difference is printed."""
        previous = shot = None
        if self.g.wait_state(route.at_rest, "%s: the world at rest" % self.name, timeout=timeout,
                             required=False) is not None:
            self.g.wait_still("%s: the view at rest" % self.name)
            deadline = time.time() + timeout
            while time.time() < deadline:
                previous, shot = shot, self.grab()
                if shot is None or not self.g.running():
                    return None
                if in_world(shot) and previous is not None and not differing(shot, previous, limit=1):
                    shot.save_png(os.path.join(self.t.out_dir, "%s-%s.png" % (self.name, what)))
                    return shot
                time.sleep(0.1)
        if shot is not None and previous is not None:
            shot.save_png(os.path.join(self.t.out_dir, "%s-%s-unsettled-last.png" % (self.name, what)))
            previous.save_png(os.path.join(self.t.out_dir, "%s-%s-unsettled-before.png" % (self.name, what)))
            bad = differing(previous, shot)
            if bad:
                xs, ys = [p[0] for p in bad], [p[1] for p in bad]
                print("%s: still changing: %d pixels in (%d, %d)-(%d, %d)"
                      % (self.name, len(bad), min(xs), min(ys), max(xs), max(ys)))
        return None


def make_world(t, name, key, mode, va):
    """Creates the world through the menu; returns (settled picture, working folder)."""
    with Game(t, label=name + "-make", args=["scrW", str(W), "scrH", str(H)], gl13=va) as g:
        p = Player(t, name + "-make", g)
        p.enter_menu(MAIN_FIRST)
        p.click(MAIN_FIRST, "settings")
        p.expect(SETTINGS_ON, "settings")
        p.click(SETTINGS_ON, "animals", region=button_box(SETTINGS_ON, "animals"))
        p.expect(SETTINGS_NO_ANIMALS, "animals-off")
        p.click(SETTINGS_NO_ANIMALS, "back")
        p.expect(MAIN_FIRST, "main-again")
        p.click(MAIN_FIRST, "newWorld")
        p.expect(NEW_WORLD, "new-world")
        p.click(NEW_WORLD, key)
        p.expect(MEMORY, "memory")
        p.click(MEMORY, mode)
        started = time.time()
        shot = p.settle("start")
        t.check(shot is not None, "%s: the new world shows and its picture settles (%s, %.1f s)"
                % (name, mode, time.time() - started))
        g.key("o", hold=Player.HOLD)
        p.expect(MAIN_WITH_LOAD, "main-after-world")
        t.check(g.close() == 0, "%s: the first game exits with 0" % name)
        written = g.files()
        for f in WORLD_FILES + SETTINGS_FILES:
            t.check(f in written, "%s: the first game wrote %s" % (name, f))
        if "toggles.settings.gz" in written:
            with gzip.open(g.path("toggles.settings.gz")) as f:
                t.check(f.read() == b"\0\1\0", "%s: the settings page stored animals off" % name)
        return shot, g.workdir


def load_world(t, name, files, va, results):
    """Loads the stored world on one path; puts its settled picture into results[va]."""
    label = "%s-%s" % (name, "va" if va else "vbo")
    try:
        with Game(t, label=label, args=["scrW", str(W), "scrH", str(H)], gl13=va, files=files) as g:
            p = Player(t, label, g)
            p.enter_menu(MAIN_WITH_LOAD)
            p.click(MAIN_WITH_LOAD, "loadWorld")
            p.expect(LOAD_WORLD1, "load")
            p.click(LOAD_WORLD1, "loadSelWorld")
            p.expect(MEMORY, "memory")
            p.click(MEMORY, "performance")
            shot = p.settle("loaded")
            uses_arrays = "Using vertex arrays for geometry." in g.output()
            t.check(uses_arrays == va, "%s: the game %s vertex arrays" % (label, "uses" if va else "does not use"))
            t.check(g.close() == 0, "%s: exits with 0" % label)
            results[va] = shot
    except Exception as e:  # a failed check; the other games go on
        traceback.print_exc()
        t.check(False, "%s: %s" % (label, e))


def near(p, q, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


def green(p):
    return p[1] > p[0] + 30 and p[1] > p[2] + 30


def brick(p):
    return p[0] > p[1] + 50 and p[0] > p[2] + 50


def sand(p):
    return p[0] > p[2] + 40 and p[1] > p[2] + 20 and p[0] > 120


# What each start picture must show: the least share of sky colour in the top of the picture
# right of the read-out, and the ground's material over most of the lower part left of the held
# item (rows 300 to 479, x below 580). Landscape and random worlds take their seed from the
# clock: the start may face a hill, a tree or a random column that hides the whole sky band,
# and their ground is grass, sand, stone or water by chance, so only the other sources name a
# sky share and a material.
EXPECT = {
    "landscape": (0.0, None, None),
    "random": (0.0, None, None),
    "flat": (0.99, "grass", green),
    "sphere": (0.99, "brick", brick),
    "pyramid": (0.9, "sand", sand),
}
SKY_BAND = (160, 0, W, 120)
GROUND = (0, 300, 580, H - 46)  # below the horizon, above the item bar along the bottom edge
FOG = (160, 177, 220)  # fog colour at full daylight (0.6289, 0.6953, 0.8633)


def judge_picture(t, name, shot):
    sky_share, material, is_material = EXPECT[name]
    t.check(in_world(shot), "%s: the read-out is drawn" % name)
    t.check(shot.count(lambda p: min(p) > 240, (W // 2 - 16, H // 2 - 16, W // 2 + 16, H // 2 + 16)) > 40,
            "%s: the crosshair is drawn at the centre" % name)
    t.check(len(shot.colours((0, 100, W, H))) > 150, "%s: a textured world, not a blank picture" % name)
    if sky_share:
        sky = shot.count(lambda p: near(p, SKY), SKY_BAND, step=2)
        samples = (W - 160) * 120 // 4
        t.check(sky >= sky_share * samples, "%s: sky colour above the ground (%d of %d samples)" % (name, sky, samples))
    if material:
        n = shot.count(is_material, GROUND, step=2)
        total = (GROUND[2] - GROUND[0]) * (GROUND[3] - GROUND[1]) // 4
        t.check(n > 0.6 * total, "%s: %s under the eye (%d of %d samples)" % (name, material, n, total))


def judge_fog(t, shot):
    """Looking level over the plain: sky down to the horizon, then the ground beyond the fog's
    end (100 units) as a thin band of fog colour, then the grass in front, unfogged. Judged on a
    stored world loaded in performance mode, where every chunk is built before the first frame
    (a new world in conservative mode grows its far chunks over the first seconds). The band
    is a pixel or two high, where exactly depends on the eye's height. Within 6 levels of the
    fog colour: fully fogged (blue 220) or nearly, never the sky (230)."""
    fog_band = shot.count(lambda p: near(p, FOG), (0, 236, W, 256))
    fog_elsewhere = shot.count(lambda p: near(p, FOG), (0, 100, W, 230), step=2) + \
        shot.count(lambda p: near(p, FOG), (0, 262, 580, H), step=2)
    t.check(fog_band > 0.5 * W and fog_elsewhere == 0,
            "flat: fog colour only in a band at the horizon (%d pixels there, %d samples elsewhere)"
            % (fog_band, fog_elsewhere))


def run_source(t, name, key, mode, maker):
    try:
        shot, workdir = make_world(t, name, key, mode, maker == "va")
    except Exception as e:
        traceback.print_exc()
        t.check(False, "%s: making the world: %s" % (name, e))
        return
    if shot is not None:
        judge_picture(t, name, shot)
    files = {}
    for f in WORLD_FILES + SETTINGS_FILES:
        if os.path.exists(os.path.join(workdir, f)):
            with open(os.path.join(workdir, f), "rb") as fh:
                files[f] = fh.read()
    results = {}
    games = [threading.Thread(target=load_world, args=(t, name, files, va, results)) for va in (False, True)]
    for th in games:
        th.start()
    for th in games:
        th.join()
    vbo, va = results.get(False), results.get(True)
    t.check(vbo is not None and va is not None, "%s: the stored world shows and settles on both paths" % name)
    if vbo is not None and va is not None:
        bad = differing(vbo, va)
        t.check(not bad, "%s: buffer objects and vertex arrays draw the same picture outside the frame-rate "
                "line (%d pixels differ, first %s)" % (name, len(bad), bad[:5]))
        t.check(len(vbo.colours((0, 100, W, H))) > 150, "%s: the stored world's picture is textured" % name)
        if name == "flat":
            judge_fog(t, vbo)


# Each source runs up to two games at once, all rendered on the CPU: a machine with few cores
# takes the sources a few at a time instead of all together.
SOURCE_SLOTS = threading.Semaphore(max(1, (os.cpu_count() or 2) // 4))


def run_source_in_slot(t, *source):
    with SOURCE_SLOTS:
        run_source(t, *source)


def main(t):
    threads = [threading.Thread(target=run_source_in_slot, args=(t,) + s) for s in SOURCES]
    for th in threads:
        th.start()
    for th in threads:
        th.join()


run_test(main)

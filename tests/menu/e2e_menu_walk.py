"""The menus as a player walks through them in an 800 x 480 window, with real clicks at the
buttons and real keys: a first run without worlds, two flat worlds, loading one at its saved
spawn cell, browsing and deleting worlds, the settings page and its files read by a second run,
and the Space quick start. Every page is judged against the picture predicted from the atlas."""

import gzip
import os
import signal
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, looking_first, run_test  # noqa: E402
import menu_views as mv  # noqa: E402
from walk_support import SKY, expect_sky, near  # noqa: E402

W, H = 800, 480
WORLD_FILES = ["", ".edescr", ".entities", ".spawnpos"]
COMPANIONS = [".spawnpos", ".entities", ".edescr", ".animals", ".adescr"]


def inflate(g, name):
    with gzip.open(g.path(name + ".gz"), "rb") as f:
        return f.read()


def top_cell(image, x, z):
    """The height of the highest cell that is not air in column (x, z), -1 for none."""
    column = image[x * 16384 + z:(x + 1) * 16384:256]
    return max((y for y, cell in enumerate(column) if cell), default=-1)


def stored(g, name):
    return os.path.exists(g.path(name + ".gz"))


class Walk:
    def __init__(self, t, g):
        self.t, self.g = t, g
        self.atlas = mv.Atlas()

    def expect(self, page, name, timeout=None):
        shot = self.g.wait_view(lambda s: mv.matches(s, page, self.atlas), name, timeout=timeout)
        if shot is None:
            last = self.g.screenshot(name + "-last")
            bad = mv.mismatches(last, page, self.atlas)
            self.t.check(False, "%s: the page as predicted (%d pixels differ, first %s)" % (name, len(bad), bad[:5]))
        else:
            self.t.check(True, "%s: the page as predicted" % name)
        return shot

    def click(self, page, key):
        x, y = page.centre_of(key)
        self.g.click_at(x, y)

    def start_and_catch_message(self, page, key, message, name):
        """Presses a start button and holds it while the one-frame message is on screen.
        Returns whether a look found the message as predicted."""
        x, y = page.centre_of(key)
        self.g.move(x, y)
        time.sleep(0.05)
        self.g.xdotool("mousedown", 1)
        frame = mv.message_frame(W, H, message)
        box = (int((W - 11 * len(message)) * 0.5), H // 2 - 10, int((W + 11 * len(message)) * 0.5), H // 2 + 10)
        start = time.time()
        deadline, caught, looks, last = start + 60, None, 0, None

        def is_message(s):
            return s.pixel(5, 5) == (0, 0, 0) and s.pixel(W - 5, H - 5) == (0, 0, 0) and \
                s.count(lambda p: p != (0, 0, 0), box, step=2) > 0
        # The message shows only while the world is being built, which on a busy machine can
        # be over before a look comes round. So the game holds still (SIGSTOP) while the test
        # looks and runs only for a moment between two looks, far less than building a world
        # takes: the test looks again the moment its pause ends (looking_first), however busy
        # the machine, so the game's moment cannot grow into a long run. The quick look reads
        # the message's row alone (black at its left end, the text lit); the whole picture is
        # taken once it shows it.
        row = (0, H // 2 - 10, W, H // 2 + 10)

        def row_shows_message(r):
            return r.pixel(2, 10) == (0, 0, 0) and r.count(lambda p: p != (0, 0, 0), (box[0], 0, box[2], 20), step=2) > 0
        with looking_first():
            while time.time() < deadline and caught is None:
                os.kill(self.g.proc.pid, signal.SIGSTOP)
                try:
                    strip = self.g.grab(row)
                    looks, last = looks + 1, strip or last
                    if strip is None or row_shows_message(strip):
                        shot = self.g.grab()
                        if shot is not None and is_message(shot):
                            caught = shot
                finally:
                    os.kill(self.g.proc.pid, signal.SIGCONT)
                time.sleep(0.002)
        self.g.xdotool("mouseup", 1)
        if caught is not None:
            caught.save_png(os.path.join(self.t.out_dir, "%s-message-%s.png" % (self.g.label, name)))
        else:
            print("%s: %d looks in %.1f s found no message" % (name, looks, time.time() - start))
            if last is not None:
                last.save_png(os.path.join(self.t.out_dir, "%s-message-%s-last-look.png" % (self.g.label, name)))
        return caught is not None and mv.matches(caught, frame, self.atlas)

    def expect_world(self, name, timeout=60):
        """Waits for the sky in the upper third of the window, tilting up over a hill or tree in front."""
        return expect_sky(self.t, self.g, name, timeout)


def first_runs(t):
    with Game(t, label="walk") as g:
        w = Walk(t, g)
        g.wait_window()
        main = mv.main_page(W, H, load_button=False)
        g.press_until("Return", lambda s: mv.matches(s, main, w.atlas))  # the title screen ends
        w.expect(main, "main-first-run")

        # New World -> Flat -> Conservative: the message, then a flat world.
        w.click(main, "newWorld")
        new_world = mv.new_world_page(W, H)
        w.expect(new_world, "new-world")
        w.click(new_world, "flat")
        memory = mv.memory_page(W, H)
        w.expect(memory, "memory")
        # Should a busy machine build the world between two looks after all, the start proves
        # nothing about the message and is made again (the world it made deleted first); a
        # message that never shows fails every time.
        for attempt in range(3):
            shown = w.start_and_catch_message(memory, "conservative", "Generating new world", "generating")
            world = w.expect_world("flat-world")
            if shown or attempt == 2:
                break
            print("generating: no look found the message, start %d made again" % (attempt + 1))
            g.key("o")
            w.expect(mv.main_page(W, H, load_button=True), "again-main")
            w.click(mv.main_page(W, H, load_button=True), "loadWorld")
            again = mv.load_page(W, H, "World1", previous=False, next_=False)
            w.expect(again, "again-load")
            w.click(again, "delSelWorld")
            w.expect(main, "again-main-empty")
            w.click(main, "newWorld")
            w.expect(new_world, "again-new-world")
            w.click(new_world, "flat")
            w.expect(memory, "again-memory")
        t.check(shown, "generating: the message 'Generating new world' alone on a black screen before the world")
        if world:
            ground = world.pixel(W // 2, H - 5)
            t.check(not near(ground, SKY, 30), "flat world: ground below the horizon, got %s" % (ground,))
        g.key("o")
        main_after = mv.main_page(W, H, load_button=True)
        w.expect(main_after, "main-after-world")

        for suffix in WORLD_FILES:
            t.check(stored(g, "World1.dump" + suffix), "World1.dump%s.gz exists" % suffix)
        image = inflate(g, "World1.dump")
        t.check(len(image) == 256 * 64 * 256, "the world image holds every cell (%d bytes)" % len(image))
        column = [image[10 * 16384 + y * 256 + 20] for y in range(64)]
        t.check(column[0] != 0 and column[1] != 0 and not any(column[2:]),
                "flat world: ground in cells 0 and 1, air above (column %s)" % column[:4])
        t.check(inflate(g, "World1.dump.edescr") == b"\0\0\0\0", "no entities: the count file holds 0")
        t.check(inflate(g, "World1.dump.entities") == b"", "no entities: an empty record file")
        spawn = struct.unpack("<3i", inflate(g, "World1.dump.spawnpos"))
        t.check(spawn[0] == 128 and spawn[2] == 128 and 2 <= spawn[1] <= 6,
                "spawn file: the eye cell over the flat ground from height 6, got %s" % (spawn,))

        # The load page names World1; loading it puts the eye at the saved spawn cell.
        w.click(main_after, "loadWorld")
        load = mv.load_page(W, H, "World1", previous=False, next_=False)
        w.expect(load, "load-world1")
        for attempt in range(3):
            with gzip.open(g.path("World1.dump.spawnpos.gz"), "wb") as f:
                f.write(struct.pack("<3i", 100, 8, 60))
            w.click(load, "loadSelWorld")
            w.expect(memory, "memory-load")
            shown = w.start_and_catch_message(memory, "conservative", "Loading world", "loading")
            w.expect_world("loaded-world")
            g.key("o")
            w.expect(main_after, "main-after-load")
            if shown or attempt == 2:
                break
            print("loading: no look found the message, load %d made again" % (attempt + 1))
            w.click(main_after, "loadWorld")
            w.expect(load, "load-world1-again")
        t.check(shown, "loading: the message 'Loading world' alone on a black screen before the world")
        spawn = struct.unpack("<3i", inflate(g, "World1.dump.spawnpos"))
        t.check(spawn[0] == 100 and spawn[2] == 60, "the loaded world put the eye at the spawn cell, got %s" % (spawn,))

        # A second new world takes slot 2.
        w.click(main_after, "newWorld")
        w.expect(new_world, "new-world-2")
        w.click(new_world, "flat")
        w.expect(memory, "memory-2")
        w.click(memory, "conservative")
        w.expect_world("second-world")
        g.key("o")
        w.expect(main_after, "main-after-second")
        t.check(stored(g, "World2.dump"), "the second world is stored in slot 2")

        # Browsing: selection 1 first, then Next, Previous; deleting moves the selection.
        w.click(main_after, "loadWorld")
        first = mv.load_page(W, H, "World1", previous=False, next_=True)
        w.expect(first, "load-first")
        w.click(first, "nextWorld")
        second = mv.load_page(W, H, "World2", previous=True, next_=False)
        w.expect(second, "load-next")
        w.click(second, "previousWorld")
        w.expect(first, "load-previous")
        w.click(first, "delSelWorld")
        only = mv.load_page(W, H, "World2", previous=False, next_=False)
        w.expect(only, "load-after-delete")
        for suffix in [""] + COMPANIONS:
            t.check(not stored(g, "World1.dump" + suffix), "deleted: World1.dump%s.gz" % suffix)
        t.check(stored(g, "World2.dump") and stored(g, "World2.dump.spawnpos"), "World2 and its files stay")
        w.click(only, "delSelWorld")
        w.expect(main, "main-after-last-delete")
        t.check(not [f for f in g.files() if f.startswith("World")], "no world files left: %s" % g.files())

        # Settings: the mark follows the view distance, the toggles flip, "back" writes the files.
        w.click(main, "settings")
        settings = mv.settings_page(W, H, 4)
        w.expect(settings, "settings")
        t.check(not stored(g, "general.settings"), "no settings file before 'back'")
        w.click(settings, "low")
        settings = mv.settings_page(W, H, 1)
        w.expect(settings, "settings-near")
        w.click(settings, "sound")
        settings = mv.settings_page(W, H, 1, sound=False)
        w.expect(settings, "settings-sound-off")
        w.click(settings, "back")
        w.expect(main, "main-after-settings")
        t.check(inflate(g, "general.settings") == bytes([1, 0, 0, 0, 5, 0, 0, 0]),
                "general.settings: view distance 1, input method 5")
        t.check(inflate(g, "toggles.settings") == bytes([0, 0, 1]), "toggles.settings: sound off")
        rc = g.close()
        t.check(rc == 0, "closing the window ends with 0, got %r" % rc)
        workdir = g.workdir

    # A new run reads both files when its menu is created; Space starts a landscape at once.
    with Game(t, label="second-run", workdir=workdir) as g:
        w = Walk(t, g)
        g.wait_window()
        g.press_until("Return", lambda s: mv.matches(s, main, w.atlas))
        w.expect(main, "main-second-run")
        w.click(main, "settings")
        w.expect(mv.settings_page(W, H, 1, sound=False), "settings-read-back")
        w.click(mv.settings_page(W, H, 1, sound=False), "back")
        w.expect(main, "main-before-space")
        g.key("space")
        w.expect_world("quick-start")
        g.key("o")
        w.expect(mv.main_page(W, H, load_button=True), "main-after-quick-start")
        t.check(stored(g, "World1.dump"), "the quick-start world is stored in slot 1")
        image = inflate(g, "World1.dump")
        tops = {top_cell(image, x, z) for x in range(8, 256, 16) for z in range(8, 256, 16)}
        t.check(len(tops) > 3, "the quick-start world is a landscape, not flat (%d ground heights, %d to %d)"
                % (len(tops), min(tops), max(tops)))
        rc = g.close()
        t.check(rc == 0, "second run ends with 0, got %r" % rc)


run_test(first_runs)

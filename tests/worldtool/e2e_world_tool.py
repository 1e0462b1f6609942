"""The world tool on worlds the real game saved: a stored flat world with an entity of every
kind and two animals, loaded through the menu and saved again on leaving, and a new landscape
world. Both pass `check`; `list` names them; `map` of the landscape shows water, sand, grass and
trees; `copy 2 5`, then `copy 1 5` refused and repeated with --force, give a slot that the game
loads with the same cells and entities as slot 1, and that the game in turn saves as a world
that passes `check`."""

import gzip
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu"),
                os.path.join(HERE, "..", "gameplay")]
from harness import Game, read_png, run_test  # noqa: E402
import menu_views as mv  # noqa: E402
from walk_support import expect_sky  # noqa: E402

W, H = 800, 480
TOOL = os.environ.get("TOV_WORLD_TOOL")


def stored_world():
    """World1 as files: two layers of grass, one entity of every kind with the cells they take,
    a spawn cell and two animals."""
    cells = bytearray(256 * 64 * 256)
    for x in range(256):
        for z in range(256):
            cells[x * 16384 + z] = cells[x * 16384 + 256 + z] = 1
    entities = [(100, 1, 110, 5, 5), (101, 1, 110, 5, 5), (102, 1, 110, 5, 5),  # rails on the ground
                (104, 2, 110, 6, 5), (106, 2, 110, 7, 5), (108, 2, 110, 8, 5), (110, 2, 110, 9, 5),  # doors
                (112, 2, 110, 1, 5), (114, 2, 110, 2, 5), (116, 2, 110, 3, 5), (118, 2, 110, 4, 5),
                (120, 1, 110, 0, 0), (120, 1, 110, 1, 1)]  # a ladder and a light on the sides of one block
    for x, y, z, kind, face in entities:
        if 6 <= kind <= 9:
            cells[x * 16384 + y * 256 + z] = cells[x * 16384 + (y + 1) * 256 + z] = 255
        elif kind in (2, 3, 4) or (kind == 1 and face == 5):
            cells[x * 16384 + y * 256 + z] = 254

    def animal(kind, name, x, z):
        return struct.pack("<6fIB3xih32sBBf", x, 2.5, z, 30.0, 30.0, 0.0, 0, 0, kind, 100, name, 0, 0, 0.0)
    animals = animal(0, b"Hamlet", 90.5, 90.5) + animal(1, b"Laika", 150.5, 150.5)
    files = {
        "World1.dump": bytes(cells),
        "World1.dump.edescr": struct.pack("<i", len(entities)),
        "World1.dump.entities": b"".join(struct.pack("<5i", *e) for e in entities),
        "World1.dump.spawnpos": struct.pack("<3i", 110, 4, 100),
        "World1.dump.adescr": struct.pack("<i", 2),
        "World1.dump.animals": animals,
    }
    return {name + ".gz": gzip.compress(data) for name, data in files.items()}, entities


def tool(t, g, *args, cwd=None):
    r = subprocess.run([TOOL] + list(args), cwd=cwd or g.workdir, capture_output=True, text=True, timeout=120)
    with open(os.path.join(t.out_dir, "tool-output.txt"), "a") as f:
        f.write("$ tovarine-world %s\n%s%s(exit %d)\n" % (" ".join(args), r.stdout, r.stderr, r.returncode))
    return r


def inflate(g, name):
    with gzip.open(g.path(name + ".gz"), "rb") as f:
        return f.read()


class Walk:
    def __init__(self, t, g):
        self.t, self.g = t, g
        self.atlas = mv.Atlas()

    def expect(self, page, name, timeout=10):
        shot = self.g.wait_screenshot(lambda s: mv.matches(s, page, self.atlas), name, timeout=timeout)
        self.t.check(shot is not None, "%s: the page as predicted" % name)
        return shot

    def click(self, page, key):
        x, y = page.centre_of(key)
        self.g.click_at(x, y)

    def expect_world(self, name, timeout=90):
        """Waits for the sky in the upper third of the window, tilting up over a hill or tree in front."""
        return expect_sky(self.t, self.g, name, timeout)

    def load_world(self, main, worlds, chosen, name):
        """Main page -> Load World -> Next until `chosen` of the stored `worlds` -> Load sel ->
        Conservative."""
        self.click(main, "loadWorld")
        at = 0
        page = mv.load_page(W, H, worlds[0], previous=False, next_=len(worlds) > 1)
        self.expect(page, "load-page-" + name)
        while worlds[at] != chosen:
            self.click(page, "nextWorld")
            at += 1
            page = mv.load_page(W, H, worlds[at], previous=True, next_=at + 1 < len(worlds))
            self.expect(page, "load-next-%s-%d" % (name, at))
        self.click(page, "loadSelWorld")
        memory = mv.memory_page(W, H)
        self.expect(memory, "memory-" + name)
        self.click(memory, "conservative")
        return self.expect_world("world-" + name)

    def leave(self, main, name):
        self.g.key("o")
        self.expect(main, "main-after-" + name)


def main(t):
    if not t.check(TOOL and os.path.exists(TOOL), "the world tool is built (TOV_WORLD_TOOL=%r)" % TOOL):
        return
    files, entities = stored_world()
    with Game(t, files=files) as g:
        w = Walk(t, g)
        g.wait_window()
        main_page = mv.main_page(W, H, load_button=True)
        # The splash reads Return once its frames run: a press before the first frame is repeated.
        g.press_until("Return", lambda s: mv.matches(s, main_page, w.atlas), "main")
        w.expect(main_page, "main")

        # The stored world, loaded and saved again by the game.
        w.load_world(main_page, ["World1"], "World1", "stored")
        w.leave(main_page, "stored")

        # A new landscape world takes slot 2.
        w.click(main_page, "newWorld")
        new_world = mv.new_world_page(W, H)
        w.expect(new_world, "new-world")
        w.click(new_world, "perlinNoise")
        memory = mv.memory_page(W, H)
        w.expect(memory, "memory-new")
        w.click(memory, "conservative")
        w.expect_world("landscape")
        w.leave(main_page, "landscape")
        t.check(os.path.exists(g.path("World2.dump.gz")), "the landscape is stored in slot 2")

        # The tool on what the game saved.
        for slot in ("1", "2"):
            r = tool(t, g, "check", slot)
            t.check(r.returncode == 0 and r.stderr == "" and "every file loads as stored" in r.stdout,
                    "check %s passes on the world the game saved: %s%s" % (slot, r.stdout, r.stderr))
        saved = inflate(g, "World1.dump.entities")
        t.check(saved == b"".join(struct.pack("<5i", *e) for e in entities),
                "the game saved the stored world's entities as they were")

        r = tool(t, g, "list")
        listed = r.stdout.splitlines()
        t.check(r.returncode == 0 and len(listed) == 2, "list names two worlds: %r" % listed)
        if len(listed) == 2:
            t.check(listed[0].startswith("1  image 4194304 bytes  entities 13  animals 2  spawn "),
                    "list: the stored world's counts: %s" % listed[0])
            t.check(listed[1].startswith("2  image 4194304 bytes  entities 0  animals ") and " animals 0 " not in listed[1],
                    "list: the landscape has animals and no entities: %s" % listed[1])

        picture = os.path.join(t.out_dir, "landscape-map.png")
        r = tool(t, g, "map", "2", picture, "--scale", "2")
        t.check(r.returncode == 0 and os.path.exists(picture), "map writes the landscape's picture: %s" % r.stderr)
        if os.path.exists(picture):
            width, height, rgba = read_png(picture)
            t.check((width, height) == (512, 512), "the picture is 512 x 512 at scale 2, got %dx%d" % (width, height))
            image = inflate(g, "World2.dump")
            looks = {11: ("water", lambda c: c[2] > c[0] + 30), 13: ("sand", lambda c: c[0] > c[2] + 30),
                     1: ("grass", lambda c: c[1] > c[0] + 15 and c[1] > c[2] + 15),
                     6: ("trees", lambda c: c[1] > c[0] + 10 and c[1] > c[2])}
            seen = {k: [0, 0] for k in looks}
            for x in range(0, 256, 2):
                for z in range(0, 256, 2):
                    column = image[x * 16384 + z:(x + 1) * 16384:256]
                    top = next((cell for cell in reversed(column) if cell), 0)
                    if top in looks:
                        i = ((2 * z) * width + 2 * x) * 4
                        seen[top][0] += 1
                        seen[top][1] += looks[top][1](rgba[i:i + 3])
            for k, (what, _) in looks.items():
                columns, like = seen[k]
                t.check(columns == 0 or like == columns, "map: %d of %d %s columns look like %s" % (like, columns, what, what))
            t.check(seen[1][0] > 0 and seen[6][0] > 0, "the landscape has grass and trees to show: %s" % seen)

            # From a folder without data/, the map takes the atlas beside the program.
            elsewhere = os.path.join(t.out_dir, "landscape-map-elsewhere.png")
            r = tool(t, g, "map", "2", elsewhere, g.workdir, "--scale", "2", cwd=t.out_dir)
            t.check(r.returncode == 0 and os.path.exists(elsewhere) and read_png(elsewhere) == read_png(picture),
                    "map from another folder, with the atlas beside the program, draws the same: %s" % r.stderr)

        # A copy, loaded in the game: same cells and entities as its source, saved and checked.
        r = tool(t, g, "copy", "2", "5")
        t.check(r.returncode == 0, "copy 2 5: %s%s" % (r.stdout, r.stderr))
        r = tool(t, g, "copy", "1", "5")
        t.check(r.returncode == 1 and "add --force" in r.stderr, "copy onto slot 5 again is refused without --force")
        r = tool(t, g, "copy", "1", "5", "--force")
        t.check(r.returncode == 0, "copy 1 5 --force replaces it: %s" % r.stderr)
        cells_1, entities_1 = inflate(g, "World1.dump"), inflate(g, "World1.dump.entities")
        w.load_world(main_page, ["World1", "World2", "World5"], "World5", "copy")
        w.leave(main_page, "copy")
        t.check(inflate(g, "World5.dump") == cells_1, "the game loaded and saved the copy's cells as slot 1's")
        t.check(inflate(g, "World5.dump.entities") == entities_1, "... and its entities")
        r = tool(t, g, "check", "World5")
        t.check(r.returncode == 0, "the copy, saved again by the game, passes check: %s" % r.stderr)
        t.check(len(tool(t, g, "list").stdout.splitlines()) == 3, "list names three worlds")
        t.check(g.close() == 0, "the game ends with 0")


run_test(main)

"""A deleted world comes back: a stored world is loaded (its settled picture kept) and left,
then "Delete sel" on the load page takes it off the menu (the main page loses "Load World"); its
files now stand under deleted/World1-<date>-<time>/. `tovarine-world list --deleted` names that
folder, `tovarine-world restore <name>` brings the set back, byte for byte as it was inflated,
and the game loads it again with the same picture.
"""

import gzip
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "scene"),
                os.path.join(HERE, "..", "gameplay")]
import route  # noqa: E402  (puts the menu tests' folder on the path)
import menu_views as mv  # noqa: E402
from harness import Game, run_test  # noqa: E402
from walk_support import World  # noqa: E402

W, H = 800, 480
TOOL = os.environ.get("TOV_WORLD_TOOL")
TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off


def world_files():
    w = World()
    w.fill_rows(1, 1)
    for y in range(2, 5):
        w.set(129, y, 132, 5)
    for x in range(124, 129):
        w.set(x, 2, 131, 3)
    w.spawn = (128, 3, 128)  # the eye stands on the ground: no fall, the same view every load
    return w.files()


def inflated(folder):
    return {n: gzip.decompress(open(os.path.join(folder, n), "rb").read())
            for n in os.listdir(folder) if n.startswith("World1.dump") and n.endswith(".gz")}


def settled_view(t, g, atlas, memory, name):
    shot = route.settled(g, name, leaving=lambda s: mv.matches(s, memory, atlas) or s.pixel(5, 5) == (0, 0, 0))
    t.check(shot is not None, "%s: the stored world shows and its picture settles" % name)
    return shot


def tool(t, g, *args):
    r = subprocess.run([TOOL] + list(args), cwd=g.workdir, capture_output=True, text=True, timeout=120)
    with open(os.path.join(t.out_dir, "tool-output.txt"), "a") as f:
        f.write("$ tovarine-world %s\n%s%s(exit %d)\n" % (" ".join(args), r.stdout, r.stderr, r.returncode))
    return r


def main(t):
    atlas = mv.Atlas()
    with Game(t, files=dict(TOGGLES, **world_files())) as g:
        main_page = route.to_main_page(t, g, atlas, load_button=True)
        memory = route.load_world(t, g, atlas, main_page)
        before = settled_view(t, g, atlas, memory, "first-load")
        g.key("o")
        route.expect(t, g, main_page, atlas, "left")
        stored = inflated(g.workdir)
        t.check("World1.dump.gz" in stored, "leaving stored the world")

        load = mv.load_page(W, H, "World1", previous=False, next_=False)
        route.click(g, main_page, "loadWorld")
        route.expect(t, g, load, atlas, "load-page")
        route.click(g, load, "delSelWorld")
        route.expect(t, g, mv.main_page(W, H, load_button=False), atlas, "deleted")
        t.check(not any(n.startswith("World1.dump") for n in os.listdir(g.workdir)),
                "no file of World1 is left in the working folder")
        kept = sorted(os.listdir(os.path.join(g.workdir, "deleted")))
        t.check(len(kept) == 1 and kept[0].startswith("World1-"), "one folder under deleted/: %s" % kept)
        name = kept[0] if kept else "none"
        t.check(inflated(os.path.join(g.workdir, "deleted", name)) == stored, "it holds the whole set as stored")

        listed = tool(t, g, "list", "--deleted")
        t.check(listed.returncode == 0 and listed.stdout.startswith(name + "  image 4194304 bytes"),
                "list --deleted names it: %r" % listed.stdout)
        restored = tool(t, g, "restore", name)
        t.check(restored.returncode == 0, "restore succeeds: %s" % restored.stderr)
        t.check(inflated(g.workdir) == stored, "the restored set holds the same bytes")
        t.check(not os.path.exists(os.path.join(g.workdir, "deleted", name)), "the kept copy is gone")

        # The main page is rebuilt on the way back from another page: "Load World" is there again.
        new_world = mv.new_world_page(W, H)
        route.click(g, mv.main_page(W, H, load_button=False), "newWorld")
        route.expect(t, g, new_world, atlas, "new-world-page")
        route.click(g, new_world, "back")
        route.expect(t, g, main_page, atlas, "main-again")
        memory = route.load_world(t, g, atlas, main_page)
        after = settled_view(t, g, atlas, memory, "restored-load")
        t.check(route.same_outside(before, after), "the restored world loads with the same picture (%s pixels differ)"
                % (before.difference(after) if before and after else "-"))
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

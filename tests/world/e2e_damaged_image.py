"""A world whose image is cut off is kept before anything is written over it: loading it prints
the warning and shows it on the message line, its original files land byte for byte in
damaged/World1-<time>/, the world plays as it loaded, and leaving with O saves a whole world
into the slot while the kept files stay as they were.
"""

import gzip
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test, wait_until  # noqa: E402
from walk_support import Font, World, load_stored_world  # noqa: E402

TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off
WARNING = re.compile(r"Warning: World1 was damaged \(World1\.dump\.gz: the gzip stream is cut short after \d+ bytes"
                     r"(; \d+ more problems?)?\); the original files are kept in (damaged/World1-\d{8}-\d{6})\n")


def stored_files():
    w = World()
    w.fill_rows(1, 1)
    w.spawn = (20, 4, 20)
    files = w.files()
    image = files["World1.dump.gz"]
    files["World1.dump.gz"] = image[:len(image) // 2]  # cut off in the middle
    return files


def main(t):
    font = Font()
    files = stored_files()
    with Game(t, files=dict(TOGGLES, **files)) as g:
        first = load_stored_world(g, font)
        g.wait_state(lambda s: s["screen"] == "scene", "the damaged world runs")
        t.check(wait_until(lambda: WARNING.search(g.output())), "the warning is printed: %r" % g.output()[-300:])
        found = WARNING.search(g.output())
        folder = found.group(2) if found else None
        # The message line shows from the world's first frame for a few seconds: the first view
        # with a read-out, or one soon after it, holds it.
        kept_text = "the original files are kept in " + (folder or "damaged/World1-")
        shown = font.find(first, kept_text) or g.wait_view(lambda s: font.find(s, kept_text), "message", timeout=10)
        t.check(bool(shown), "the message line says where the originals are: %s" % kept_text)
        if folder:
            kept = sorted(os.listdir(g.path(folder)))
            t.check(kept == sorted(files), "every file of the set is kept: %s" % kept)
            for name in files:
                with open(g.path(os.path.join(folder, name)), "rb") as f:
                    t.check(f.read() == files[name], "%s kept byte for byte" % name)

        g.key("o")
        g.wait_state(lambda s: s["screen"] == "menu", "back on the menu after O")
        with open(g.path("World1.dump.gz"), "rb") as f:
            image = gzip.decompress(f.read())
        t.check(len(image) == 4194304, "leaving saved a whole world image into the slot")
        if folder:
            with open(g.path(os.path.join(folder, "World1.dump.gz")), "rb") as f:
                t.check(f.read() == files["World1.dump.gz"], "the kept image is still the cut-off original")
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

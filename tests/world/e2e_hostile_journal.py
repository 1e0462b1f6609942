"""A journal that names a temporary file that is no gzip stream over a world's image: the next
start does not roll it forward. It says so, sets the journal and the temporary aside under
damaged/, and the old world loads whole (no damage warning) with the eye where it was stored.
"""

import gzip
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import Font, World, load_stored_world, readout_position  # noqa: E402

TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off
TEMP = "World1.dump.gz.tmp-999999999"  # of no running process
JOURNAL = gzip.compress(("%s\tWorld1.dump.gz\n" % TEMP).encode())
WARNING = re.compile(r"Warning: World1's last save was not completed \(World1\.dump\.gz\.tmp-999999999 is not a gzip "
                     r"file\); its files stay as they were, and the journal and temporary files are kept in "
                     r"(damaged/World1-\d{8}-\d{6})\n")


def main(t):
    w = World()
    w.fill_rows(1, 1)
    w.set(30, 2, 30, 5)
    w.spawn = (30, 6, 34)
    files = w.files()
    hostile = {TEMP: b"not a world at all", "World1.dump.journal.gz": JOURNAL}
    font = Font()
    with Game(t, files=dict(TOGGLES, **files, **hostile)) as g:
        first = load_stored_world(g, font)
        found = WARNING.search(g.output())
        t.check(found is not None, "the start-up says the journal was not trusted: %r" % g.output()[-400:])
        t.check("was damaged" not in g.output(), "the old set loads as stored")
        t.check(readout_position(font, first) == (30, 6, 34), "the eye stands at the stored spawn")
        with open(g.path("World1.dump.gz"), "rb") as f:
            t.check(f.read() == files["World1.dump.gz"], "the old image is untouched")
        for name in hostile:
            t.check(not os.path.exists(g.path(name)), "%s is gone from the working folder" % name)
            if found:
                with open(g.path(os.path.join(found.group(1), name)), "rb") as f:
                    t.check(f.read() == hostile[name], "%s is kept as it was under %s" % (name, found.group(1)))
        g.key("o")
        g.wait_state(lambda s: s["screen"] == "menu", "back on the menu after O")
        with open(g.path("World1.dump.gz"), "rb") as f:
            cells = gzip.decompress(f.read())
        t.check(cells == bytes(w.cells), "the saved world is the old one, block for block")
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

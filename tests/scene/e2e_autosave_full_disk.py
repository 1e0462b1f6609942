"""An autosave into a full folder: the real game on a small tmpfs working folder, with
"autosave.seconds = 2" in tovarine.conf, filled to the last byte while the world runs. The next
autosave fails as a whole: standard error names the file and the reason, "SAVE FAILED" shows in
the heads-up display, the last set stored whole stays byte for byte through the failing
autosaves that follow, and the world goes on; no temporary is left at the end. Needs root for the mount; without it the test is skipped."""

import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
from harness import Game  # noqa: E402
import menu_views as mv  # noqa: E402
import route  # noqa: E402
from full_disk import (SAVED_SET, SKY, H, W, fill, message_pixels, near, old_world, run_as_root,  # noqa: E402
                       shows_message, small_disk, snapshot)

CONF = b"autosave.seconds = 2\n"
IMAGE = "World1.dump.gz"


def main(t):
    disk = small_disk(t)
    atlas = mv.Atlas()
    ink, box = message_pixels(atlas)
    toggles = gzip.compress(bytes([1, 1, 0]))  # night and animals off: a steady sky, four files
    files = dict(old_world(), **{"toggles.settings.gz": toggles, "tovarine.conf": CONF})
    with Game(t, workdir=disk, files=files) as g:
        main_page = route.to_main_page(t, g, atlas, load_button=True)
        route.load_world(t, g, atlas, main_page)
        world = g.wait_screenshot(lambda s: s.count(lambda p: near(p, SKY, 30), (0, 0, W, H // 3), step=4) >= 40,
                                  "world", timeout=60)
        t.check(world is not None, "the stored world runs under the sky")
        # An autosave that works rewrites the image first.
        first = os.stat(g.path(IMAGE)).st_mtime_ns
        deadline = time.time() + 60
        while os.stat(g.path(IMAGE)).st_mtime_ns == first and time.time() < deadline and g.running():
            time.sleep(0.1)
        t.check(os.stat(g.path(IMAGE)).st_mtime_ns != first, "an autosave rewrites the image while the world runs")
        fill(disk)
        shot = g.wait_screenshot(lambda s: shows_message(s, ink, box), "save-failed", timeout=60)
        t.check(shot is not None, "\"SAVE FAILED\" shows in the display after a failed autosave")
        error = "Error: Saving World1.dump.gz failed: No space left on device"
        said = g.output()
        t.check(error in said, "standard error names the file and the reason: %r" % said[-300:])
        # The set on disk is the last one that was stored whole: it still holds the world...
        def stored_set():
            now = snapshot(disk)  # a failing save's temporary may come and go: the set is judged
            return {name: now.get(name) for name in SAVED_SET}
        before = stored_set()
        t.check(gzip.decompress(before.get(IMAGE, b"")) == gzip.decompress(old_world()[IMAGE]),
                "the stored image still holds the world")
        # ...and the autosaves that fail after it leave it byte for byte.
        deadline = time.time() + 60
        while g.output().count(error) < 2 and time.time() < deadline and g.running():
            time.sleep(0.1)
        t.check(g.output().count(error) >= 2, "the next autosave fails too")
        t.check(stored_set() == before, "every file of the set is unchanged")
        t.check(g.running(), "the game goes on after the failed autosaves")
        os.remove(os.path.join(disk, "filler"))
        rc = g.close()
        t.check(rc == 0, "the game ends with 0, got %r" % rc)
        left = sorted(snapshot(disk))
        t.check(left == sorted(SAVED_SET + ["toggles.settings.gz", "tovarine.conf"]),
                "no temporary is left behind: %r" % left)


run_as_root(main)

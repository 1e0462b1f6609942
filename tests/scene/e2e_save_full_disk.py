"""Leaving a world whose folder is full: the real game on a small tmpfs working folder that is
filled to the last byte while the world runs. The menu key's save must fail as a whole: every
file of the old set stays byte for byte, no temporary is left, standard error names the file
and the reason, and "SAVE FAILED" shows in the heads-up display (judged against the glyphs
predicted from the atlas) until it times out; the next press of the menu key leaves anyway,
and the game still ends with 0. Needs root for the mount; without it the test is skipped."""

import gzip
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
from harness import Game  # noqa: E402
import menu_views as mv  # noqa: E402
from full_disk import (MESSAGE, SET, SKY, H, W, fill, message_pixels, near, old_world,  # noqa: E402
                       run_as_root, shows_message, small_disk, snapshot)

def main(t):
    disk = small_disk(t)
    atlas = mv.Atlas()
    ink, box = message_pixels(atlas)
    toggles = gzip.compress(bytes([1, 1, 0]))  # night and animals off: a steady sky, four files
    files = dict(old_world(), **{"toggles.settings.gz": toggles})
    with Game(t, workdir=disk, files=files) as g:
        g.wait_window()
        main_page = mv.main_page(W, H, load_button=True)
        load = mv.load_page(W, H, "World1", previous=False, next_=False)
        memory = mv.memory_page(W, H)

        def expect(page, name):
            shot = g.wait_screenshot(lambda s: mv.matches(s, page, atlas), name, timeout=30)
            t.check(shot is not None, "%s: the page as predicted" % name)
            return shot

        # A Return that arrives before the game reads its keys is lost: press it until the main
        # page shows (Return does nothing on the main page).
        shot = None
        for attempt in range(10):
            g.key("Return")
            shot = g.wait_screenshot(lambda s: mv.matches(s, main_page, atlas), "main", timeout=8)
            if shot is not None:
                break
        t.check(shot is not None, "main: the page as predicted")
        g.click_at(*main_page.centre_of("loadWorld"))
        expect(load, "load")
        g.click_at(*load.centre_of("loadSelWorld"))
        expect(memory, "memory")
        g.click_at(*memory.centre_of("conservative"))
        world = g.wait_screenshot(lambda s: s.count(lambda p: near(p, SKY, 30), (0, 0, W, H // 3), step=4) >= 40,
                                  "world", timeout=60)
        t.check(world is not None, "the stored world runs under the sky")
        t.check(not shows_message(world, ink, box), "no message before the save")

        before = snapshot(disk)
        t.check(sorted(k for k in before if k.startswith("World1")) == sorted(SET), "the old set is in place")
        fill(disk)
        g.key("o")
        shot = g.wait_screenshot(lambda s: shows_message(s, ink, box), "save-failed", timeout=30)
        t.check(shot is not None, "%r shows in the display after the failed save" % MESSAGE)
        said = g.output()
        t.check("Error: Saving World1.dump.gz failed: No space left on device" in said,
                "standard error names the file and the reason: %r" % said[-300:])
        t.check(snapshot(disk) == before, "every file of the old set is unchanged and no temporary is left")
        # The player stays in the world until the message is gone...
        gone = g.wait_screenshot(lambda s: not shows_message(s, ink, box) and
                                 s.count(lambda p: near(p, SKY, 30), (0, 0, W, H // 3), step=4) >= 40,
                                 "message-gone", timeout=30)
        t.check(gone is not None, "the message times out and the world goes on")
        # ...and the next press of the menu key leaves, trying once more.
        g.key("o")
        expect(main_page, "menu-after-second-press")
        t.check(g.output().count("Error: Saving World1.dump.gz failed") == 2, "the second try is reported too")
        t.check(snapshot(disk) == before, "the old set is still unchanged")
        rc = g.close()
        t.check(rc == 0, "the game ends with 0, got %r" % rc)
        t.check(snapshot(disk) == before, "nothing was written at the end either")


run_as_root(main)

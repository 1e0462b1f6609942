"""Every menu page at the window sizes where the layout rules change: 800 x 480 (s = 2),
533 x 320 (the last height with "SV" and the first with five view distances), 531 x 319 (four
view distances, so the default "Very Far" is not marked) and 320 x 240 (s = 1), reached with
real clicks and judged against the pictures predicted from the atlas."""

import gzip
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402

SIZES = [(800, 480), (533, 320), (531, 319), (320, 240)]


def walk(t, w, h, atlas):
    # A stored world in slot 3 (its image only needs to exist) gives the load page something.
    with Game(t, label="%dx%d" % (w, h), args=["scrW", str(w), "scrH", str(h)],
              files={"World3.dump.gz": gzip.compress(b"\0" * 16)}) as g:
        g.wait_window()
        t.check(g.geometry() == (w, h), "%dx%d: window size %s" % (w, h, g.geometry()))
        main = mv.main_page(w, h, load_button=True)
        g.press_until("Return", lambda s: mv.matches(s, main, atlas))  # the title screen ends

        def expect(page, name):
            shot = g.wait_view(lambda s: mv.matches(s, page, atlas), name)
            if shot is None:
                bad = mv.mismatches(g.screenshot(name + "-last"), page, atlas)
                t.check(False, "%dx%d %s: as predicted (%d pixels differ, first %s)" % (w, h, name, len(bad), bad[:5]))
            else:
                t.check(True, "%dx%d %s: as predicted" % (w, h, name))

        def click(page, key):
            g.click_at(*page.centre_of(key))

        main = mv.main_page(w, h, load_button=True)
        expect(main, "main")
        click(main, "newWorld")
        new_world = mv.new_world_page(w, h)
        expect(new_world, "new-world")
        click(new_world, "random")
        memory = mv.memory_page(w, h)
        expect(memory, "memory")
        click(memory, "back")
        expect(main, "main-again")
        click(main, "loadWorld")
        load = mv.load_page(w, h, "World3", previous=False, next_=True)
        expect(load, "load")
        click(load, "backToMain")
        expect(main, "main-from-load")
        click(main, "settings")
        settings = mv.settings_page(w, h, 4)
        expect(settings, "settings")
        rc = g.close()
        t.check(rc == 0, "%dx%d: ends with 0, got %r" % (w, h, rc))


def main(t):
    atlas = mv.Atlas()
    for w, h in SIZES:
        walk(t, w, h, atlas)


run_test(main)

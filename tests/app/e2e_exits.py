"""Leaving and ending: Escape quits with 0 (on the splash screen and in the menu), Return and a
left click each leave the splash screen for the menu, Return even before the title shows; a game
whose X server goes away ends."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Display, Game, run_test  # noqa: E402
from splash_views import Atlas, is_presenter, is_title, title_mismatches  # noqa: E402


def main(t):
    atlas = Atlas()
    display = Display()
    t.on_cleanup(display.stop)

    # Escape on the presenter line.
    with Game(t, label="escape", display=display) as g:
        g.wait_window()
        g.wait_screenshot(is_presenter, "presenter", timeout=10)
        g.key("Escape")
        t.check(g.wait_exit(10) == 0, "Escape on the splash screen exits with 0, got %r" % g.returncode)

    # Return on the presenter line goes straight to the menu: the title screen never shows.
    with Game(t, label="return", display=display) as g:
        g.wait_window()
        t.check(g.wait_screenshot(is_presenter, "presenter", timeout=10) is not None, "presenter line shows")
        g.key("Return")
        menu = g.wait_view(lambda s: not is_presenter(s), "menu")
        t.check(menu is not None, "Return leaves the presenter line")
        # Past the splash screen's two seconds, by the game's own clock.
        entered = g.wait_state(lambda s: s["screen"] == "menu", "the menu after Return")["ticks"]
        g.wait_state(lambda s: s["ticks"] >= entered + 2500, "two and a half seconds in the menu")
        later = g.screenshot("menu-later")
        t.check(title_mismatches(later, atlas) > 0 and not is_presenter(later),
                "after Return neither the title screen nor the presenter line shows")
        g.key("Escape")
        t.check(g.wait_exit(10) == 0, "Escape in the menu exits with 0, got %r" % g.returncode)

    # A left click on the title screen leaves for the menu; the window closes with 0.
    with Game(t, label="click", display=display) as g:
        g.wait_window()
        title = g.wait_view(lambda s: is_title(s, atlas), "title")
        t.check(title is not None, "title screen shows")
        g.click_at(400, 400)
        menu = g.wait_view(lambda s: title_mismatches(s, atlas) > 0, "menu")
        t.check(menu is not None and not is_presenter(menu), "a left click leaves the title screen")
        t.check(g.close() == 0, "closing the menu's window exits with 0, got %r" % g.returncode)

    # A right click and Space do not leave the title screen.
    with Game(t, label="other-input", display=display) as g:
        g.wait_window()
        g.wait_view(lambda s: is_title(s, atlas), "title")
        g.click_at(400, 400, button=3)
        g.key("space")
        g.wait_frames(3, "frames after the right click and Space")  # the game has read them
        t.check(is_title(g.screenshot("still-title"), atlas) and g.state()["screen"] == "splash",
                "right button and Space keep the title screen")
        t.check(g.close() == 0, "closing the window exits with 0, got %r" % g.returncode)

    # The X server goes away under a running game: the X library ends the game through exit(),
    # and the shutdown that follows must not wait on the dead connection for ever.
    lost = Display()
    t.on_cleanup(lost.stop)
    with Game(t, label="display-lost", display=lost) as g:
        g.wait_window()  # no screenshot: the test's own connection to that server would die too
        lost.stop()
        t.check(g.wait_exit(60) is not None, "the game ends when its X server goes away")


run_test(main)

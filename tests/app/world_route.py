"""Shared steps of the shell's walks: through the menu into a new flat world, judged by the
pages predicted from the atlas and by the heads-up display's read-out; the eye position read
back from that read-out; and holding keys until the screen shows that something happened."""

import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu"),
                os.path.join(HERE, "..", "gameplay")]
import menu_views as mv  # noqa: E402
from splash_views import is_presenter  # noqa: E402
from walk_support import Font, readout_position  # noqa: E402

SKY_BLUE = 222  # the clear sky has at least this much blue; the flat ground has less


def expect_page(t, g, atlas, page, name, timeout=15):
    shot = g.wait_screenshot(lambda s: mv.matches(s, page, atlas), name, timeout=timeout)
    t.check(shot is not None, "%s: the page as predicted" % name)
    return shot


def enter_flat_world(t, g, width, height, font):
    """Splash -> main page -> "New World" -> "Flat" -> "Conservative"; returns the first view in
    which the read-out shows a position, or None."""
    atlas = mv.Atlas()
    g.wait_window()
    g.wait_screenshot(is_presenter, "presenter", timeout=15)
    g.key("Return")
    main = mv.main_page(width, height, load_button=False)
    if not expect_page(t, g, atlas, main, "main-page"):
        return None
    g.click_at(*main.centre_of("newWorld"))
    new_world = mv.new_world_page(width, height)
    if not expect_page(t, g, atlas, new_world, "new-world-page"):
        return None
    g.click_at(*new_world.centre_of("flat"))
    memory = mv.memory_page(width, height)
    if not expect_page(t, g, atlas, memory, "memory-page"):
        return None
    g.click_at(*memory.centre_of("conservative"))
    return wait_position(g, font, "world", timeout=60)


def position(font, shot):
    p = readout_position(font, shot)
    return p if None not in p else None


def wait_position(g, font, name=None, timeout=20, differs_from=None):
    """Waits for a readable position (one other than `differs_from` when given)."""
    shot = g.wait_screenshot(lambda s: position(font, s) is not None and position(font, s) != differs_from,
                             name, timeout=timeout)
    return shot


def hold_until(g, keys, predicate, name=None, timeout=20):
    """Holds `keys` down until a screenshot satisfies predicate; returns it (None on timeout)."""
    for k in keys:
        g.key_down(k)
    try:
        return g.wait_screenshot(predicate, name, timeout=timeout, interval=0.05)
    finally:
        for k in reversed(keys):
            g.key_up(k)


def horizon_row(shot, x):
    """The first row from the top where the clear sky ends in column x; None when the whole
    column is sky or the top row is already ground."""
    for y in range(shot.height):
        if shot.pixel(x, y)[2] < SKY_BLUE:
            return y if y > 0 else None
    return None


SAVED = re.compile(r"^Saved (screenshot-\d{8}-\d{6}(?:-\d+)?\.png)$", re.M)


def saved_names(g):
    return SAVED.findall(g.output())


def wait_saved(g, count, timeout=20):
    """Waits until the game has reported `count` saved screenshots; returns their names."""
    deadline = time.time() + timeout
    while time.time() < deadline and g.running():
        names = saved_names(g)
        if len(names) >= count:
            return names
        time.sleep(0.05)
    return saved_names(g)

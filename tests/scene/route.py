"""Into a world through the menu, each page waited for as the menu's layout predicts it, and
the world's first view waited for until its picture stands still.

    main = to_main_page(t, g, atlas, load_button=True)
    load_world(t, g, atlas, main)            # slot 1
    shot = settled(g, "loaded")              # two equal pictures in a row (the FPS line aside)
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
import menu_views as mv  # noqa: E402

W, H = 800, 480
FPS_LINE = (0, 0, 200, 22)  # window box of the read-out's first line, which changes every frame


def expect(t, g, page, atlas, name, timeout=20):
    shot = g.wait_screenshot(lambda s: mv.matches(s, page, atlas), name, timeout=timeout)
    t.check(shot is not None, "%s: the page shows as predicted" % name)
    return shot


def click(g, page, key):
    x, y = page.centre_of(key)
    g.click_at(x, y)


def to_main_page(t, g, atlas, load_button):
    """Past the splash: Return until the main page shows."""
    g.wait_window()
    main = mv.main_page(W, H, load_button=load_button)
    deadline, shot = time.time() + 60, None
    while shot is None and time.time() < deadline and g.running():
        g.key("Return")
        shot = g.wait_screenshot(lambda s: mv.matches(s, main, atlas), "main", timeout=4)
    t.check(shot is not None, "the main page shows")
    return main


def through_pages(t, g, atlas, page, steps):
    """From `page` on screen, for each (button, page, name) of `steps` a click on the button and
    a wait for the page it leads to, as predicted; then "Conservative" on the memory page that
    ends the steps starts the world. Returns that memory page."""
    for button, following, name in steps:
        click(g, page, button)
        expect(t, g, following, atlas, name)
        page = following
    click(g, page, "conservative")
    return page


def new_flat_world(t, g, atlas, main):
    return through_pages(t, g, atlas, main, [("newWorld", mv.new_world_page(W, H), "new-world"),
                                             ("flat", mv.memory_page(W, H), "memory")])


def load_world(t, g, atlas, main, caption="World1"):
    load = mv.load_page(W, H, caption, previous=False, next_=False)
    return through_pages(t, g, atlas, main, [("loadWorld", load, "load"), ("loadSelWorld", mv.memory_page(W, H), "memory")])


def same_outside(a, b, box=FPS_LINE):
    """Whether two pictures agree everywhere outside box."""
    if a is None or b is None or (a.width, a.height) != (b.width, b.height):
        return False
    x0, y0, x1, y1 = box
    w = a.width
    for y in range(a.height):
        row = y * w * 3
        if y0 <= y < y1:
            if a.rgb[row + x1 * 3:row + w * 3] != b.rgb[row + x1 * 3:row + w * 3] or \
                    a.rgb[row:row + x0 * 3] != b.rgb[row:row + x0 * 3]:
                return False
        elif a.rgb[row:row + w * 3] != b.rgb[row:row + w * 3]:
            return False
    return True


def at_rest(s):
    """A report of a world whose picture is final: the eye not falling or rising (a flying eye
    keeps its fall flag), no chunk work left."""
    return (s["screen"] == "scene" and (s["flying"] or not (s["falling"] or s["rising"]))
            and not any(s["chunks"].values()))


def settled(g, name, leaving=None, timeout=90, box=FPS_LINE):
    """Once the game reports its world at rest (the eye landed, every chunk drawn, the view
    unchanged over three frames), the first picture that is no longer the page `leaving` left
    behind (a screenshot's predicate) and equals the one taken before it outside box; None when
    none comes."""
    if g.wait_state(at_rest, "%s: the world at rest" % name, timeout=timeout, required=False) is None:
        return None
    g.wait_still("%s: the view at rest" % name)
    state = {"last": None}

    def still(s):
        prev, state["last"] = state["last"], s
        if leaving is not None and leaving(s):
            return False
        return same_outside(prev, s, box)
    return g.wait_screenshot(still, name, timeout=timeout, interval=0.3)


# ---------------------------------------------------------------------------------------------
# The view over a flat world, measured from its horizon

SKY_BLUE_MIN = 222  # the clear sky's blue; the ground and the fogged distance have less


def look(g, dy, times, pause=0.03, dx=0):
    """Mouse motion in small steps (positive dy looks down, positive dx turns right)."""
    for _ in range(times):
        g.move_relative(dx, dy)
        time.sleep(pause)


def pitch_down(g, what):
    """Degrees below the horizontal, as the game reports them once the view is at rest (every
    pointer move sent before has been read)."""
    return -g.wait_still(what)["pitch"]


MOST_PIXELS = 24  # the largest step: about 4 degrees at the default sensitivity


def set_pitch(g, degrees_down, tolerance=1.0):
    """Turns the view to `degrees_down` (-35..35) below the horizontal, as the game reports its
    pitch. The turn per pixel is learnt from every step; a step sends at most MOST_PIXELS.
    Returns the reported pitch (degrees down), or None when it could not be reached."""
    per_pixel = 0.00025 * 17 * 57.29578
    measured = pitch_down(g, "the view at rest before turning")
    for _ in range(60):
        error = degrees_down - measured
        if abs(error) <= tolerance:
            return measured
        pixels = int(round(error / per_pixel)) or (1 if error > 0 else -1)
        pixels = max(-MOST_PIXELS, min(MOST_PIXELS, pixels))
        look(g, pixels, 1)
        before, measured = measured, pitch_down(g, "the turn acted on")
        if abs(measured - before) > 0.05:
            per_pixel = max(0.05, min(5.0, (measured - before) / pixels))
    return None

"""F2 in the menus and in a world: each press writes one PNG of the window's size into the
working folder, reported as "Saved <name>", and the picture is the frame on screen (compared
with a screenshot taken from outside). The window is 803 pixels wide, so a read-back that
assumed four-byte rows would skew every line."""

import gzip
import os
import re
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, Screenshot, read_png, run_test  # noqa: E402
import world_route as wr  # noqa: E402
import menu_views as mv  # noqa: E402

W, H = 803, 480
FPS_LINE = (80, 8, 200, 22)  # the frame-rate read-out changes from frame to frame
# The message line says "Saved <name>" from the frame after the shot on, so the look from
# outside may show it where the shot cannot: up to three lines of it are left out of the
# comparison, under the menu's title and above the display's bottom edge.
MENU_MESSAGES = (0, 68 - 3 * 14 - 2, W, 68 + 2)
WORLD_MESSAGES = (0, H - 48 - 3 * 14 - 2, W, H - 48 + 2)


def png_shot(g, name):
    w, h, rgba = read_png(g.path(name))
    rgb = b"".join(rgba[i:i + 3] for i in range(0, len(rgba), 4))
    return Screenshot(w, h, rgb)


def differing(a, b, skip=()):
    """Pixels that differ between two pictures of one size, outside the boxes in `skip`."""
    out = []
    for y in range(a.height):
        for x in range(a.width):
            if a.pixel(x, y) != b.pixel(x, y) and not any(s[0] <= x < s[2] and s[1] <= y < s[3] for s in skip):
                out.append((x, y))
    return out


def wait_still(g, looks=3, timeout=60):
    """Waits until `looks` screenshots in a row show the same view (the read-out's frame rate
    aside)."""
    last, same = g.screenshot(), 1
    deadline = time.time() + timeout
    while time.time() < deadline:
        shot = g.screenshot()
        same = same + 1 if not differing(shot, last, [FPS_LINE]) else 1
        if same >= looks:
            return True
        last = shot
    return False


def shoot_and_compare(t, g, count, name, skip=()):
    """Presses F2, waits for the count-th "Saved" line and compares that file with the window."""
    g.key("F2")
    names = wr.wait_saved(g, count)
    if not t.check(len(names) == count, "%s: F2 reports a saved screenshot (%d so far)" % (name, len(names))):
        return None
    file_name = names[-1]
    t.check(os.path.isfile(g.path(file_name)), "%s: %s is in the working folder" % (name, file_name))
    mine = png_shot(g, file_name)
    outside = g.screenshot(name)
    t.check((mine.width, mine.height) == g.geometry() == (W, H),
            "%s: the PNG has the window's size (%sx%s)" % (name, mine.width, mine.height))
    if (mine.width, mine.height) == (outside.width, outside.height):
        bad = differing(mine, outside, skip)
        t.check(not bad, "%s: the PNG is the frame on screen (%d pixels differ, first %s)" % (name, len(bad), bad[:5]))
    return file_name


def main(t):
    font = wr.Font()
    # Night and animals off ("toggles.settings": nightOff, animalsOff, soundOff): nothing in the
    # world moves between the shot and the look from outside.
    # The nearest view distance ("general.settings": viewDistance 0, inputMethod 5): every chunk
    # in sight is built at once, none is added later at the horizon.
    toggles = gzip.compress(bytes([1, 1, 0]))
    general = gzip.compress(struct.pack("<ii", 0, 5))
    with Game(t, args=["scrW", str(W), "scrH", str(H)],
              files={"toggles.settings.gz": toggles, "general.settings.gz": general}) as g:
        atlas = mv.Atlas()
        g.wait_window()
        g.wait_screenshot(wr.is_presenter, "presenter", timeout=15)
        g.key("Return")
        main_page = mv.main_page(W, H, load_button=False)
        wr.expect_page(t, g, atlas, main_page, "main-page")
        # The main page's joke line moves: the comparison leaves its box out.
        first = shoot_and_compare(t, g, 1, "menu", skip=list(main_page.skip) + [MENU_MESSAGES])
        if first:
            t.check(re.fullmatch(r"screenshot-\d{8}-\d{6}\.png", first) is not None,
                    "the first shot is named screenshot-<date>-<time>.png, got %s" % first)

        g.click_at(*main_page.centre_of("newWorld"))
        new_world = mv.new_world_page(W, H)
        wr.expect_page(t, g, atlas, new_world, "new-world-page")
        shoot_and_compare(t, g, 2, "new-world-page", skip=[MENU_MESSAGES])

        g.click_at(*new_world.centre_of("flat"))
        memory = mv.memory_page(W, H)
        wr.expect_page(t, g, atlas, memory, "memory-page")
        g.click_at(*memory.centre_of("conservative"))
        t.check(wr.wait_position(g, font, "world", timeout=60) is not None, "the flat world shows its read-out")
        # The eye lands and the chunks are built: a few looks in a row show the same view.
        t.check(wait_still(g), "the world comes to rest")
        shoot_and_compare(t, g, 3, "world", skip=[FPS_LINE, WORLD_MESSAGES])

        # One press, one shot: F2 held while the view turns over many frames.
        g.key_down("F2")
        t.check(len(wr.wait_saved(g, 4)) == 4, "F2 held: the press takes a shot")
        before = g.screenshot("before-turn")
        turned = wr.hold_until(g, ["Left"], lambda s: len(differing(s, before, [FPS_LINE])) > W * H // 4, "turned")
        g.key_up("F2")
        t.check(turned is not None, "the view turns while F2 stays down")
        # Frames with F2 up: the view turns back.
        t.check(wr.hold_until(g, ["Right"], lambda s: len(differing(s, turned, [FPS_LINE])) > W * H // 4) is not None,
                "the view turns back with F2 up")
        # The worker writes shots in order: once the next press is reported, nothing else is queued.
        g.key("F2")
        names = wr.wait_saved(g, 5)
        t.check(len(names) == 5 and len(set(names)) == 5,
                "holding F2 took one shot, the next press another: %s" % names)
        pngs = sorted(f for f in g.files() if f.startswith("screenshot-"))
        t.check(pngs == sorted(names), "the working folder holds exactly the reported shots: %s" % pngs)

        t.check(g.close() == 0, "the game exits with 0")


if __name__ == "__main__":
    run_test(main)

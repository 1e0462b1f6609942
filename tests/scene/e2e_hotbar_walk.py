"""The hotbar in a new flat world: nine slots holding the first nine palette items, the first
framed. The wheel steps to the next slot and the number keys choose one: each time the held
item (the game's report) is that slot's item and the white frame stands around that slot on
screen. A palette pick lands in the current slot; after leaving, the world loads again with the
same slots, the same current slot and its item held.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test  # noqa: E402
from walk_support import (W, H, Font, grid_cell, leave_world, load_stored_world, new_flat_world,  # noqa: E402
                          pick_from_palette)

# The slots at 800 x 480: 36 pixels square, 40 apart from x 222, their bottom 4 above the
# window's; the current one has a 2-pixel white frame.
SIZE, PITCH, X0, Y0 = 36, 40, 222, 4


def framed(shot, slot):
    """Whether slot `slot` (0..8) has the white frame: its left and right frame columns white
    over the middle of its height."""
    top = H - Y0 - SIZE
    rows = range(top + 4, top + SIZE - 4, 4)
    left, right = X0 + slot * PITCH - 2, X0 + slot * PITCH + SIZE
    return all(shot.pixel(left, y) == (255, 255, 255) and shot.pixel(right + 1, y) == (255, 255, 255) for y in rows)


def frame_at(shot):
    return [i for i in range(9) if framed(shot, i)]


def main(t):
    font = Font()
    with Game(t) as g:
        new_flat_world(g, font)
        first = g.wait_state(lambda s: "slot" in s, "the report names the slot")
        t.check(first["slot"] == 1 and first["item"] == 0 and first["hotbar"] == "0 1 2 3 4 5 6 7 8",
                "a new world: slot 1 of the first nine palette items (%s)" % first["hotbar"])
        t.check(frame_at(g.wait_view(lambda s: frame_at(s) == [0], "framed-1", timeout=20) or g.screenshot()) == [0],
                "the first slot is framed")

        g.wheel(up=False)
        g.wait_state(lambda s: s["slot"] == 2 and s["item"] == 1, "wheel down: slot 2 holds item 1")
        t.check(g.wait_view(lambda s: frame_at(s) == [1], "framed-2") is not None, "the frame moved to slot 2")
        g.wheel(up=True)
        g.wheel(up=True)
        g.wait_state(lambda s: s["slot"] == 9 and s["item"] == 8, "two clicks up: round to slot 9, item 8")
        t.check(g.wait_view(lambda s: frame_at(s) == [8], "framed-9") is not None, "the frame stands at slot 9")
        for key, slot in (("5", 4), ("3", 2)):
            g.key(key)
            g.wait_state(lambda s: s["slot"] == slot + 1 and s["item"] == slot, "key %s: slot %s" % (key, key))
            t.check(g.wait_view(lambda s: frame_at(s) == [slot], "framed-key-" + key) is not None,
                    "key %s moves the frame to slot %s" % (key, key))

        pick_from_palette(g, *grid_cell(20), "item-20")
        picked = g.wait_state(lambda s: s["item"] == 20, "the palette pick is held")
        t.check(picked["slot"] == 3 and picked["hotbar"] == "0 1 20 3 4 5 6 7 8",
                "the pick lands in the current slot 3 (%s)" % picked["hotbar"])
        g.key("1")
        g.wait_state(lambda s: s["item"] == 0, "key 1 holds item 0")
        g.key("3")
        g.wait_state(lambda s: s["item"] == 20, "key 3 holds the picked item 20 again")
        leave_world(g)
        t.check(os.path.exists(g.path("World1.dump.hotbar.gz")), "the hotbar is stored with the world")

        load_stored_world(g, font)
        again = g.wait_state(lambda s: "slot" in s and s.get("screen") == "scene", "the world loaded again")
        t.check(again["slot"] == 3 and again["item"] == 20 and again["hotbar"] == "0 1 20 3 4 5 6 7 8",
                "after the reload: slot 3 current, item 20 held, the slots kept (%s)" % again["hotbar"])
        t.check(g.wait_view(lambda s: frame_at(s) == [2], "framed-after-reload") is not None,
                "the frame stands at slot 3 after the reload")
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

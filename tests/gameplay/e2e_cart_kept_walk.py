"""The cart kept with the world: in a stored flat world with a line of rails ahead and the cart
in the first hotbar slot, the view is tilted down onto a rail and the right button places the
cart there. Leaving saves it in the world's cart file; the world loads again with the cart
standing exactly where it was (the game's report), and a world without the file loads with no
cart as before.
"""

import gzip
import os
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "scene")]
import route  # noqa: E402  (the settled picture)
from harness import Game, run_test  # noqa: E402
from walk_support import Font, World, leave_world, load_stored_world  # noqa: E402

CART = 200
VIEW = (150, 100, 560, 400)  # the middle of the view, clear of the read-out, hotbar and held item


def fixture(with_cart_item=True):
    w = World()
    w.fill_rows(1, 1)
    # Two lines of rails on the ground along z: the eye stands on x = 128.0, between the cells
    # 127 and 128, so the aim may fall on either.
    w.entities = [(x, 1, z, 5, 5) for x in (127, 128) for z in range(129, 141)]
    w.spawn = (128, 3, 128)
    files = w.files()
    if with_cart_item:
        files["World1.dump.hotbar.gz"] = gzip.compress(struct.pack("<10i", 0, CART, 1, 2, 3, 4, 5, 6, 7, 8))
    files["toggles.settings.gz"] = gzip.compress(bytes([1, 1, 0]))  # night and animals off
    return files


def on_rail(s):
    a = s.get("aim")
    return a is not None and a["face"] == 5 and a["cell"][0] in (127, 128) and a["cell"][1] == 1 and 131 <= a["cell"][2] <= 134


def main(t):
    font = Font()
    with Game(t, files=fixture()) as g:
        load_stored_world(g, font)
        g.wait_state(lambda s: s["item"] == CART and s["cart"] is None, "the cart is held, none placed")
        for _ in range(200):
            if on_rail(g.state()):
                break
            g.move_relative(0, 3)
            g.wait_frames(2)
        aimed = g.wait_state(on_rail, "a rail ahead is aimed at")
        g.press(3)
        placed = g.wait_state(lambda s: s["cart"] is not None, "the right button places the cart")
        where = placed["cart"]["at"]
        cell = aimed["aim"]["cell"]
        t.check(all(abs(a - b) < 1e-4 for a, b in zip(where, [cell[0], 2.2, cell[2]])),
                "the cart stands on the aimed rail: %s" % where)
        g.wait_still("the view at rest")
        before = route.settled(g, "cart-placed")
        leave_world(g)
        t.check(os.path.exists(g.path("World1.dump.cart.gz")), "leaving stored the cart file")

        load_stored_world(g, font)
        loaded = g.wait_state(lambda s: s.get("screen") == "scene" and "cart" in s, "the world loaded again")
        t.check(loaded["cart"] is not None and all(abs(a - b) < 1e-4 for a, b in zip(loaded["cart"]["at"], where)),
                "the cart stands where it was: %s, saved at %s" % (loaded["cart"], where))
        t.check(loaded["cart"] is not None and loaded["cart"]["speed"] == 0, "and stands still")
        g.wait_still("the view at rest after the load")
        g.screenshot("reloaded")
        t.check(g.close() == 0, "the game exits with 0")

    # The same world without the cart file (nor the hotbar's): no cart, as before.
    with Game(t, label="plain", files=fixture(with_cart_item=False)) as g:
        load_stored_world(g, font)
        plain = g.wait_state(lambda s: s.get("screen") == "scene" and "cart" in s, "the plain world loaded")
        t.check(plain["cart"] is None and plain["item"] == 0, "a world without the files has no cart and holds item 0")
        t.check(g.close() == 0, "the plain game exits with 0")


run_test(main)

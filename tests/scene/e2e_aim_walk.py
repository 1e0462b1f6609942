"""Right-clicks where a player aims: every click at the ground of a new flat world, from many
views, puts a block; from an eye on whole numbers (as every stored world loads) a wall straight
ahead takes a block in front of it; and a click that opens a door shows the door as the
selected item, since the next click places one.

Blocks are counted in the world the game stores when its window closes; the selection icon
(top-left, 72 x 72 pixels at 800 x 480) is compared with the atlas tile of each item.
"""

import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
import route  # noqa: E402  (puts the menu tests' folder on the path)
import menu_views as mv  # noqa: E402
from harness import Game, run_test  # noqa: E402
from walk_support import World, grid_cell, read_gz  # noqa: E402

W, H = route.W, route.H
TOGGLES = {"toggles.settings.gz": gzip.compress(bytes([1, 1, 0]))}  # night, animals, sound off
ICON = 72                 # 32 x the HUD scale (480 / 320 x 1.5)
BRICKS, DOOR = 4, 70      # palette items: bricks are atlas tile (0, 4), the door tile (0, 8)


def stored_cells(g):
    return read_gz(g, "World1.dump.gz")


def placed(cells, region):
    """Cells above the ground (rows 2..) holding a block inside (x0, x1, z0, z1), inclusive."""
    x0, x1, z0, z1 = region
    out = []
    for x in range(x0, x1 + 1):
        for y in range(2, 64):
            base = x * 16384 + y * 256
            for z in range(z0, z1 + 1):
                if cells[base + z]:
                    out.append((x, y, z))
    return out


def enter_world(t, g, atlas, stored):
    """Through the menu into the stored world of slot 1 (or a new flat one) until its first view
    stands still, the eye landed."""
    main = route.to_main_page(t, g, atlas, load_button=stored)
    memory = (route.load_world if stored else route.new_flat_world)(t, g, atlas, main)
    view = route.settled(g, "loaded" if stored else "landed",
                         leaving=lambda s: mv.matches(s, memory, atlas) or s.pixel(5, 5) == (0, 0, 0))
    t.check(view is not None, "the stored world shows" if stored else "the new flat world shows and the eye lands")
    return view


def right_click(g, name, shows=None, timeout=8):
    """A right-click once the view stands still, then a wait until the view shows `shows` (by
    default: a picture other than the still one, a block appeared). Returns (the still view,
    the view that showed it); either is None when it did not come."""
    before = route.settled(g, name + "-before", timeout=20)
    g.press(3)
    if shows is None and before is None:
        return None, None
    return before, g.wait_screenshot(shows or (lambda s: not route.same_outside(s, before)), name, timeout=timeout)


def click_changes_view(g, name):
    """Whether a right-click shows a new block."""
    return right_click(g, name)[1] is not None


def tile_score(shot, atlas, row, column):
    """Share of the icon's pixels over opaque texels that show a texel of tile (row, column):
    the one under the pixel or, where a texel edge falls between pixels, the one beside it."""
    def texel(x, y):
        x, y = max(0, min(ICON - 1, x)), max(0, min(ICON - 1, y))
        i = ((row * 16 + (y * 16) // ICON) * atlas.width + column * 16 + (x * 16) // ICON) * 4
        return atlas.rgba[i:i + 4]
    good = total = 0
    for y in range(ICON):
        for x in range(ICON):
            if texel(x, y)[3] != 255:
                continue
            total += 1
            got = shot.pixel(x, y)
            good += any(all(abs(a - b) <= 12 for a, b in zip(texel(x + dx, y + dy)[:3], got))
                        for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    return good / total if total else 0.0


def shows_item(atlas, row, column):
    return lambda s: tile_score(s, atlas, row, column) >= 0.95


def flat_world_clicks(t, atlas):
    """Views about 13 to 19 degrees down, turned between the clicks, then straight down."""
    with Game(t, label="flat", files=TOGGLES) as g:
        enter_world(t, g, atlas, stored=False)
        clicks = []
        for i, (turn, pitch) in enumerate([(0, 16), (35, 13), (-70, 18), (110, 15), (45, 17), (-160, 14),
                                           (25, 19), (80, 16)]):
            route.look(g, 0, 4, dx=turn // 4)
            got = route.set_pitch(g, pitch)
            if got is None:
                t.check(False, "click %d: the view turns to about %d degrees down" % (i, pitch))
                continue
            clicks.append(click_changes_view(g, "click-%d" % i))
        route.look(g, 60, 20)  # straight down (the pitch stops there): each block lifts the eye
        for i in range(3):
            clicks.append(click_changes_view(g, "down-%d" % i))
        t.check(all(clicks), "every right-click at the ground shows a new block (%s)" % clicks)
        t.check(g.close() == 0, "closing the window exits with 0")
        blocks = placed(stored_cells(g), (110, 146, 110, 146))
        t.check(len(blocks) == len(clicks), "the stored world holds one block per click: %d for %d"
                % (len(blocks), len(clicks)))


def wall_ahead(t, atlas):
    """Eye stored at (128, 3, 128); a wall across z = 131, three cells ahead."""
    w = World()
    w.fill_rows(1, 1)
    for x in range(120, 137):
        for y in range(2, 7):
            w.set(x, y, 131, 3)
    w.spawn = (128, 3, 128)
    with Game(t, label="wall", files=dict(TOGGLES, **w.files())) as g:
        enter_world(t, g, atlas, stored=True)
        t.check(click_changes_view(g, "placed"), "a right-click at the wall shows a new block")
        t.check(g.close() == 0, "closing the window exits with 0")
        blocks = [b for b in placed(stored_cells(g), (100, 156, 100, 156)) if b[2] != 131]
        t.check(len(blocks) == 1 and blocks[0][2] == 130 and blocks[0][0] in (127, 128) and blocks[0][1] in (2, 3),
                "one block in front of the wall, in the cell the eye looks along: %s" % blocks)


def door_ahead(t, atlas):
    """A closed door two cells ahead of an eye stored at (128, 3, 128); bricks picked."""
    w = World()
    w.fill_rows(1, 1)
    w.set(128, 2, 130, 255)
    w.set(128, 3, 130, 255)
    w.entities.append((128, 2, 130, 8, 5))  # closed, the leaf facing the eye
    w.spawn = (128, 3, 128)
    with Game(t, label="door", files=dict(TOGGLES, **w.files())) as g:
        view = enter_world(t, g, atlas, stored=True)
        g.key("Return")
        palette = g.wait_screenshot(lambda s: s.pixel(*grid_cell(BRICKS)) != view.pixel(*grid_cell(BRICKS)),
                                    "palette", timeout=10)
        t.check(palette is not None, "Return opens the palette")
        g.click_at(*grid_cell(BRICKS))
        bricks = g.wait_screenshot(shows_item(atlas, 0, BRICKS), "bricks", timeout=10)
        t.check(bricks is not None, "the selection icon shows the bricks")
        settled, door = right_click(g, "door-selected", shows_item(atlas, 0, 8), timeout=10)
        t.check(door is not None, "after the click that opens the door the selection icon shows the door")
        t.check(settled is None or tile_score(settled, atlas, 0, 8) < 0.5, "the door was not shown before the click")
        t.check(g.close() == 0, "closing the window exits with 0")
        ents = read_gz(g, "World1.dump.entities.gz")
        records = [tuple(int.from_bytes(ents[i + 4 * k:i + 4 * k + 4], "little", signed=True) for k in range(5))
                   for i in range(0, len(ents) - len(ents) % 20, 20)]
        t.check([r[:4] for r in records] == [(128, 2, 130, 9)], "the stored door is open: %s" % records)
        cells = stored_cells(g)
        t.check(placed(cells, (100, 156, 100, 156)) == [(128, 2, 130), (128, 3, 130)],
                "nothing but the door's two cells above the ground")


def main(t):
    atlas = mv.Atlas()
    for part in (wall_ahead, door_ahead, flat_world_clicks):
        part(t, atlas)


run_test(main)

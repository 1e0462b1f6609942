"""What the splash screen looks like, judged from screenshots against the atlas in use."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from harness import read_png, data_dir  # noqa: E402

PRESENTER = "Halvenor proudly presents"


def text_box(width, height, n, scale):
    """Window box (x0, y0, x1, y1; y from the top) of a centred line of n glyphs."""
    x0 = int((width - scale * 11 * n) * 0.5)
    y_bottom = int((height - scale * 10) * 0.5)
    return (x0, height - y_bottom - 10 * scale, x0 + 11 * scale * n, height - y_bottom)


def prompt_box(width, height):
    x0, yb = width // 2 - 80, height // 2 - 50
    return (x0, height - yb - 10, x0 + 11 * 12, height - yb)


def inside(box, x, y):
    return box[0] <= x < box[2] and box[1] <= y < box[3]


class Atlas:
    def __init__(self, path=None):
        self.width, self.height, self.rgba = read_png(path or os.path.join(data_dir(), "texmap.png"))

    def texel(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.rgba[i:i + 4])

    def title_tile_colour(self, wx, wy, window_height):
        """The colour the title screen's tile (column 3, row 2, 32 x 32 pixels per 16 x 16
        texels, tiles counted from the bottom-left) shows at window pixel (wx, wy from the top),
        blended over the black clear colour."""
        from_bottom = window_height - 1 - wy
        tx = 48 + (wx % 32) // 2
        ty = 32 + (31 - from_bottom % 32) // 2
        r, g, b, a = self.texel(tx, ty)
        return tuple(round(c * a / 255.0) for c in (r, g, b))


def _close(p, q, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


def is_presenter(shot):
    """Black everywhere but the centred presenter line, which shows something."""
    box = text_box(shot.width, shot.height, len(PRESENTER), 1)
    lit_inside = shot.count(lambda p: p != (0, 0, 0), box)
    if lit_inside == 0:
        return False
    for y in range(0, shot.height, 2):
        for x in range(0, shot.width, 2):
            if not inside(box, x, y) and shot.pixel(x, y) != (0, 0, 0):
                return False
    return True


def title_mismatches(shot, atlas, step=3):
    """Sampled pixels outside the two text lines that do not show the title tiles."""
    title = text_box(shot.width, shot.height, 8, 4)
    prompt = prompt_box(shot.width, shot.height)
    bad = 0
    for y in range(0, shot.height, step):
        for x in range(0, shot.width, step):
            if inside(title, x, y) or inside(prompt, x, y):
                continue
            if not _close(shot.pixel(x, y), atlas.title_tile_colour(x, y, shot.height)):
                bad += 1
    return bad


def is_title(shot, atlas):
    """Tiles everywhere outside the text, and the name and the prompt drawn over them."""
    if title_mismatches(shot, atlas) != 0:
        return False
    for box in (text_box(shot.width, shot.height, 8, 4), prompt_box(shot.width, shot.height)):
        differing = 0
        for y in range(box[1], box[3]):
            for x in range(box[0], box[2]):
                if not _close(shot.pixel(x, y), atlas.title_tile_colour(x, y, shot.height)):
                    differing += 1
        if differing == 0:
            return False
    return True

"""Leaving a world whose folder is full: the real game on a small tmpfs working folder that is
filled to the last byte while the world runs. The menu key's save must fail as a whole: every
file of the old set stays byte for byte, no temporary is left, standard error names the file
and the reason, and "SAVE FAILED" shows in the heads-up display (judged against the glyphs
predicted from the atlas) until it times out; the next press of the menu key leaves anyway,
and the game still ends with 0. Needs root for the mount; without it the test is skipped."""

import errno
import gzip
import os
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
from harness import Game, run_test  # noqa: E402
import menu_views as mv  # noqa: E402

W, H = 800, 480
SKIP = 77
SKY = (160, 177, 230)
MESSAGE = "SAVE FAILED"
SET = ["World1.dump.gz", "World1.dump.edescr.gz", "World1.dump.entities.gz", "World1.dump.spawnpos.gz"]


def near(p, q, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


def old_world():
    """A flat world: grass at heights 0 and 1, two ladders, the eye's cell (128, 6, 128)."""
    image = bytearray(4194304)
    for x in range(256):
        for z in range(256):
            image[x * 16384 + z] = 1
            image[x * 16384 + 256 + z] = 1
    records = struct.pack("<10i", 120, 2, 130, 0, 0, 121, 2, 130, 0, 1)
    return {
        "World1.dump.gz": gzip.compress(bytes(image)),
        "World1.dump.edescr.gz": gzip.compress(struct.pack("<i", 2)),
        "World1.dump.entities.gz": gzip.compress(records),
        "World1.dump.spawnpos.gz": gzip.compress(struct.pack("<3i", 128, 6, 128)),
    }


def message_pixels(atlas):
    """Window pixels (x, y from the top) that the message's glyphs cover opaquely: the display
    draws it at twice the font size, centred, with its bottom two thirds up the window."""
    page = mv.Page(W, H, "")
    page.sprites = []
    page.text((W - 22 * len(MESSAGE)) // 2, H * 2 // 3, MESSAGE, scale=2)
    img = mv.predict(page, atlas)
    box = ((W - 22 * len(MESSAGE)) // 2, H - H * 2 // 3 - 20, (W + 22 * len(MESSAGE)) // 2, H - H * 2 // 3)
    ink = {(x, y) for y in range(box[1], box[3]) for x in range(box[0], box[2]) if img[y][x] != (0.0, 0.0, 0.0)}
    return ink, box


def shows_message(shot, ink, box):
    if shot is None:
        return False
    white = {(x, y) for y in range(box[1], box[3]) for x in range(box[0], box[2]) if min(shot.pixel(x, y)) >= 235}
    return len(white & ink) >= 0.9 * len(ink) and len(white - ink) <= 0.05 * len(ink)


def fill(folder):
    """Writes a filler file until the file system refuses more."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        for size in (1 << 20, 1 << 12, 1):
            try:
                while True:
                    f.write(b"\0" * size)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise


def snapshot(folder):
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name not in ("data", "filler") and os.path.isfile(path):
            with open(path, "rb") as f:
                out[name] = f.read()
    return out


def main(t):
    disk = os.path.join(t.out_dir, "disk")
    os.makedirs(disk)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=12m", "tmpfs", disk]).returncode != 0:
        raise RuntimeError("could not mount a tmpfs")
    t.on_cleanup(lambda: subprocess.run(["umount", "-l", disk]))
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


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("skipped: mounting a small tmpfs needs root")
        sys.exit(SKIP)
    run_test(main)

"""The small full disk that the full-disk walks play on: a 12 MiB tmpfs mounted as the game's
working folder (root only; the walks are skipped otherwise), filled to its last byte while the
world runs; the stored world they start from, the files of its set and the "SAVE FAILED"
message as the display draws it."""

import errno
import gzip
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "menu")]
from harness import run_test  # noqa: E402
import menu_views as mv  # noqa: E402

W, H = 800, 480
SKIP = 77
SKY = (160, 177, 230)
MESSAGE = "SAVE FAILED"
SET = ["World1.dump.gz", "World1.dump.edescr.gz", "World1.dump.entities.gz", "World1.dump.spawnpos.gz"]
# A save of the running game writes the player's hotbar and cart beside them.
SAVED_SET = SET + ["World1.dump.hotbar.gz", "World1.dump.cart.gz"]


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


DISK_BYTES = 12 << 20


def fill(folder):
    """Writes a filler file until the file system refuses more. Only the small disk is filled:
    a folder that is no mount point, or a disk still taking bytes past its size (its mount gone,
    the machine's disk beneath), stops the walk before the machine's disk fills up."""
    if not os.path.ismount(folder):
        raise RuntimeError("%s is not the small disk's mount point" % folder)
    written = 0
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        for size in (1 << 20, 1 << 12, 1):
            try:
                while True:
                    if written > DISK_BYTES:
                        raise RuntimeError("the small disk took more than its size: not the small disk")
                    written += f.write(b"\0" * size)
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


def small_disk(t):
    """A fresh 12 MiB tmpfs under the test's output folder, unmounted when the test ends;
    returns its path."""
    disk = os.path.join(t.out_dir, "disk")
    os.makedirs(disk)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % DISK_BYTES, "tmpfs", disk]).returncode != 0:
        raise RuntimeError("could not mount a tmpfs")
    t.on_cleanup(lambda: subprocess.run(["umount", "-l", disk]))
    return disk


def run_as_root(main):
    """Runs the walk when the mount is possible (root); reports a skip otherwise."""
    if os.geteuid() != 0:
        print("skipped: mounting a small tmpfs needs root")
        sys.exit(SKIP)
    run_test(main)

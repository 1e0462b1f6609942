#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target (corpus/<target>/) in the targets' input layouts
(see FuzzSupport.h and the comment at the top of each fuzz_<name>.cpp): small worlds, records,
animals and messages of the kinds the game itself stores and sends, plus damaged variants."""
import gzip
import os
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def part(b):
    return struct.pack("<H", len(b)) + b


def gz(b):
    return gzip.compress(b, mtime=0)


def entity(x, y, z, kind, face):
    return struct.pack("<5i", x, y, z, kind, face)


# A slice of a world: stone under grass, a post fence, a door cell, glass, an explosive.
def column_slice():
    cells = bytearray(16 * 256)
    for y in range(16):
        for z in range(256):
            i = y * 256 + z
            if y < 8:
                cells[i] = 2
            elif y == 8:
                cells[i] = 1
            elif y == 9 and z % 5 == 0:
                cells[i] = 202
            elif y == 9 and z % 7 == 0:
                cells[i] = 254
            elif y in (9, 10) and z == 100:
                cells[i] = 255
            elif y == 11 and z % 11 == 0:
                cells[i] = 47
    return bytes(cells)


slice_ = column_slice()
# World image: flag 0 (compressed by the target), cell offset, payload.
put("world_image", "slice-at-x0", b"\0" + struct.pack("<I", 0)[:3] + slice_)
put("world_image", "slice-at-x130", b"\0" + struct.pack("<I", 130 * 16384 + 20 * 256)[:3] + slice_)
put("world_image", "posts", b"\0" + struct.pack("<I", 5 * 16384)[:3] + bytes([202, 202, 0, 202] * 300))
put("world_image", "raw-gzip", b"\1" + gz(slice_))
put("world_image", "raw-truncated", b"\1" + gz(slice_)[:40])
put("world_image", "raw-not-gzip", b"\1" + b"Tovarine" * 8)
# Damaged images the game keeps aside: two gzip members, data after the stream, a flipped byte.
put("world_image", "raw-two-members", b"\1" + gz(slice_) + gz(slice_[:1000]))
put("world_image", "raw-trailing-data", b"\1" + gz(slice_) + b"left over")
corrupt = bytearray(gz(slice_))
corrupt[len(corrupt) // 2] ^= 0x5A
put("world_image", "raw-corrupt", b"\1" + bytes(corrupt))

records = b"".join([
    entity(60, 11, 60, 5, 5), entity(61, 11, 60, 5, 5), entity(62, 11, 60, 5, 5),
    entity(62, 11, 61, 5, 5), entity(62, 11, 62, 5, 5), entity(20, 11, 20, 1, 5),
    entity(21, 11, 20, 0, 3), entity(22, 11, 20, 2, 3), entity(23, 11, 20, 3, 5),
    entity(24, 11, 20, 4, 5), entity(30, 11, 30, 6, 5), entity(31, 11, 30, 7, 5),
    entity(32, 11, 30, 8, 5), entity(33, 11, 30, 9, 5), entity(15, 11, 15, 1, 2),
])
count = struct.pack("<i", len(records) // 20)
# Entities: flags, count file (part), record file (rest).
put("entities", "rails-doors-lights", b"\0" + part(count) + records)
put("entities", "count-too-large", b"\0" + part(struct.pack("<i", 0x7FFFFFFF)) + records)
put("entities", "count-negative", b"\0" + part(struct.pack("<i", -5)) + records)
put("entities", "duplicates-and-outside", b"\0" + part(struct.pack("<i", 4)) +
    entity(5, 11, 5, 1, 5) + entity(5, 11, 5, 1, 5) + entity(300, 11, 5, 1, 5) + entity(5, 11, 5, 12, 5))
put("entities", "raw-both", b"\3" + part(gz(count)) + gz(records))
put("entities", "no-count-file", b"\4" + part(count) + records)

# Spawn: flags, file.
for name, xyz in [("middle", (128, 30, 128)), ("none", (-1, -1, -1)), ("corner", (0, 0, 0)),
                  ("far", (2147483647, 20, 5)), ("below", (40, -2147483648, 40))]:
    put("spawn", name, b"\0" + struct.pack("<3i", *xyz))
put("spawn", "short", b"\0" + struct.pack("<2i", 5, 5))
put("spawn", "raw-truncated", b"\1" + gz(struct.pack("<3i", 10, 20, 30))[:20])
# Spawns inside the target's stone floor (height 10): the eye, and the feet below it.
put("spawn", "eye-in-rock", b"\0" + struct.pack("<3i", 128, 10, 128))
put("spawn", "feet-in-rock", b"\0" + struct.pack("<3i", 128, 11, 128))


def animal(x, y, z, heading, kind, name, health=100, dying=0):
    rec = bytearray(76)
    struct.pack_into("<6fI", rec, 0, x, y, z, heading, heading + 30, -0.1, 5000)
    rec[28] = 1
    struct.pack_into("<I", rec, 32, kind)
    struct.pack_into("<h", rec, 36, health)
    rec[38:38 + len(name)] = name
    rec[70] = 1
    rec[71] = dying
    struct.pack_into("<f", rec, 72, 45.0)
    return bytes(rec)


herd = animal(128.5, 12.5, 131.5, 0, 0, b"Hamlet") + animal(129.5, 20.0, 128.5, 90, 1, b"Laika") + \
    animal(130.0, 12.5, 130.2, 180, 0, b"Porky", health=-5, dying=1) + animal(5.5, 12.5, 250.5, 270, 1, b"N" * 32)
put("animals", "herd", b"\0" + part(struct.pack("<i", 4)) + herd)
put("animals", "count-negative", b"\0" + part(struct.pack("<i", -1)) + herd)
put("animals", "unknown-kind", b"\0" + part(struct.pack("<i", 2)) + animal(128, 12, 130, 0, 7, b"X") + herd[:76])
put("animals", "far-away", b"\0" + part(struct.pack("<i", 2)) +
    animal(3.0e9, 12.5, -3.0e9, 1.0e30, 0, b"Far") + animal(float("nan"), float("inf"), 1, 0, 1, b"Nan"))
put("animals", "raw-both", b"\3" + part(gz(struct.pack("<i", 4))) + gz(herd))

# Settings: flags, general (part), toggles (rest).
for name, (vd, im, toggles) in {"defaults": (4, 5, b"\0\0\0"), "tiny-pc": (0, 3, b"\1\1\1"),
                                "out-of-range": (-7, 99, b"\2\200\377"), "huge": (2147483647, -2147483648, b"\1")}.items():
    put("settings", name, b"\0" + part(struct.pack("<2i", vd, im)) + toggles)
put("settings", "short-files", b"\0" + part(b"\1\0") + b"")
put("settings", "raw-damaged", b"\3" + part(gz(struct.pack("<2i", 1, 2))[:15]) + b"\x1f\x8b\x08\0junk")


def message(kind, payload):
    return bytes([kind]) + payload.ljust(64, b"\0")


msgs = [
    message(0, struct.pack("<3iB", 60, 11, 61, 3)),
    message(0, struct.pack("<3iB", 60, 12, 61, 202)),
    message(1, entity(60, 11, 62, 5, 5)),
    message(1, entity(63, 11, 60, 1, 5)),
    message(2, struct.pack("<3i", 60, 11, 60)),
    message(3, struct.pack("<4fB", 62.5, 13.6, 61.5, 1.2, 1)),
    message(0, struct.pack("<3iB", 300, 11, 61, 3)),
    message(1, entity(60, 11, 62, 11, 5)),
    message(3, struct.pack("<4f", float("nan"), 1, 1, 1)),
    message(9, b"unknown"),
]
put("lan_messages", "changes", b"".join(msgs))
put("lan_messages", "changes-then-quit", b"".join(msgs[:4]) + message(4, b"") + b"".join(msgs[4:]))
put("lan_messages", "short-last", b"".join(msgs[:3]) + msgs[3][:30])
put("lan_messages", "edge-cells", message(0, struct.pack("<3iB", 0, 0, 0, 5)) +
    message(0, struct.pack("<3iB", 255, 63, 255, 5)) + message(1, entity(255, 63, 255, 1, 5)) +
    message(0, struct.pack("<3iB", 16, 16, 16, 255)))

# World transfer: flags, cell offset, image payload (part), then count and records.
put("world_transfer", "slice-and-rails", b"\0" + struct.pack("<I", 60 * 16384)[:3] + part(slice_) + count + records)
put("world_transfer", "count-too-large", b"\0" + struct.pack("<I", 0)[:3] + part(slice_[:512]) +
    struct.pack("<i", 0x7FFFFFFF) + records)
put("world_transfer", "count-negative", b"\0" + struct.pack("<I", 0)[:3] + part(b"") + struct.pack("<i", -1) + records)
put("world_transfer", "record-cut", b"\0" + struct.pack("<I", 0)[:3] + part(b"") + count + records[:47])
put("world_transfer", "closes-in-image", b"\1" + slice_)
# A count one past what a world holds, and a count past the records the host sends before it
# closes: neither is a whole world.
put("world_transfer", "count-past-the-bound", b"\0" + struct.pack("<I", 0)[:3] + part(b"") +
    struct.pack("<i", 65537) + records)
put("world_transfer", "fewer-records-than-count", b"\0" + struct.pack("<I", 0)[:3] + part(b"") +
    struct.pack("<i", 5) + records[:40])
put("world_transfer", "no-count", b"\0" + struct.pack("<I", 4194300)[:3] + part(b"\1\2\3\4\5\6\7"))

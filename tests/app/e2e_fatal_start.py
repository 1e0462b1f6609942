"""Start-up failures: each missing sound file, a missing atlas and an atlas that is no picture
each stop the game with their message and exit code 1."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Display, Game, run_test  # noqa: E402

SOUNDS = ["put.wav", "fall.wav", "jump.wav", "dig.wav", "step1.wav", "step2.wav", "step3.wav", "step4.wav"]
GEOMETRY = "Using vertex buffer objects for geometry.\n"
ATLAS_ERROR = "Error: Unable to load texture: data/texmap.png!\n"

# A real PNG header and the start of a chunk, cut short: it opens but does not decode.
TRUNCATED_PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x01\x00\x00\x00\x01\x00\x08\x06"


def main(t):
    display = Display()
    t.on_cleanup(display.stop)
    cases = [("no-" + s, dict(omit=["sounds/" + s]), GEOMETRY + "Loading sound failed!") for s in SOUNDS]
    cases += [
        ("no-atlas", dict(omit=["texmap.png"]), GEOMETRY + ATLAS_ERROR),
        ("text-atlas", dict(atlas=b"this is not a picture\n"), GEOMETRY + ATLAS_ERROR),
        ("cut-atlas", dict(atlas=TRUNCATED_PNG), GEOMETRY + ATLAS_ERROR),
        ("empty-atlas", dict(atlas=b""), GEOMETRY + ATLAS_ERROR),
    ]
    for label, setup, expected in cases:
        g = Game(t, label=label, display=display, **setup).start()
        rc = g.wait_exit(20)
        if rc is None:
            g.kill()
        out = g.output()
        t.check(rc == 1, "%s: exit code 1, got %r" % (label, rc))
        t.check(out == expected, "%s: output %r" % (label, out))


run_test(main)

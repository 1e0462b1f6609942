"""The message line, read off the screen with the font's own glyphs: a tovarine.conf line the
game ignores shows on the menu in the words the terminal prints; in a world, F2 shows "Saved
<name>" with the name of the file that appeared, and an autosave (every eight seconds here)
shows "World saved" on the message line above the hotbar; both go after a few seconds.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "gameplay")]
from harness import Game, run_test, wait_until  # noqa: E402
from walk_support import Font, new_flat_world  # noqa: E402

# Autosaves further apart than a message stays up, so that the line is clear between two of them.
CONF = b"autosave.seconds = 8\nfoo.bar = 1\n"
WARNING = 'Warning: tovarine.conf line 2: unknown name "foo.bar"'


def main(t):
    font = Font()
    with Game(t, files={"tovarine.conf": CONF}) as g:
        g.wait_window()
        # The warning's words up to the quote (the font has no '"'), on the menu after the splash.
        shown = g.press_until("Return", lambda s: font.find(s, WARNING.split('"')[0].strip()), "menu-warning")
        t.check(shown is not None, "the ignored line shows on the menu: %s" % WARNING)
        t.check(WARNING in g.output(), "and the terminal says it as before")

        new_flat_world(g, font)
        g.key("F2")
        t.check(wait_until(lambda: any(n.startswith("screenshot-") for n in os.listdir(g.workdir))),
                "F2 wrote a screenshot")
        name = next(n for n in os.listdir(g.workdir) if n.startswith("screenshot-"))
        text = "Saved " + name
        saved = g.wait_view(lambda s: font.find(s, text), "saved-message")
        t.check(saved is not None, "the message line says %r" % text)
        world_saved = g.wait_view(lambda s: font.find(s, "World saved"), "world-saved")
        t.check(world_saved is not None, "an autosave shows \"World saved\"")
        if world_saved is not None:
            x, y = font.find(world_saved, "World saved")[0]
            t.check(abs(x + (11 * 11 - 1) // 2 - 400) <= 1 and y == 480 - 48 - 10,
                    "centred on the message line's lowest line (at %d, %d)" % (x, y))
        t.check("Saved %s" % name in g.output(), "the terminal still says Saved <name>")
        gone = g.wait_view(lambda s: not font.find(s, text) and not font.find(s, "World saved"), "messages-gone")
        t.check(gone is not None, "the messages go after a few seconds")
        t.check(g.close() == 0, "the game exits with 0")


run_test(main)

"""Start-up as a player meets it: window size and caption, the presenter line at once, the
title screen after two seconds; the same with "scrW 1024 scrH 600"."""

import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
from splash_views import Atlas, is_presenter, is_title  # noqa: E402

CAPTION = re.compile(r"^Tovarine V06 # BUILD: date\((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-9]\d \d{4}\) "
                     r"time\(\d\d:\d\d:\d\d\)$")


def splash_walk(t, label, args, size):
    """One start. The presenter line shows for two seconds of the game's clock from its first
    frame; a machine busy enough can take longer than that to bring the test its first look, and
    then the title screen is all there is to see. Such a start proves nothing either way and is
    made again (up to five times); every start that did see the presenter line first must also
    see the rest."""
    atlas = Atlas()
    for attempt in range(5):
        with Game(t, label="%s-%d" % (label, attempt + 1) if attempt else label, args=args) as g:
            g.wait_window(focus=False)  # nothing is typed: closing goes through the window manager
            # Look first: the window's size and caption can wait, the presenter line cannot.
            first = g.wait_screenshot(lambda s: not s.is_uniform(), "first", timeout=10)
            if first is not None and is_title(first, atlas) and attempt < 4:
                print("%s: the first look came after the presenter line; starting again" % label)
                g.close()
                continue
            t.check(first is not None and is_presenter(first), "%s: presenter line shows first" % label)
            t.check(g.geometry() == size, "%s: window is %s, got %s" % (label, size, g.geometry()))
            caption = g.caption()
            t.check(CAPTION.match(caption) is not None, "%s: caption %r" % (label, caption))
            # The presenter line stays until the title screen replaces it (its two seconds are
            # the splash unit test's, on a driven clock): every picture in between is one or the
            # other.
            between = []

            def title_or_log(s):
                if is_title(s, atlas):
                    return True
                between.append("presenter" if is_presenter(s) else "other")
                return False
            title = g.wait_view(title_or_log, "title")
            t.check(all(b == "presenter" for b in between),
                    "%s: the presenter line stays until the title screen (%d pictures, %s)"
                    % (label, len(between), sorted(set(between))))
            t.check(title is not None, "%s: the tiled title screen with name and prompt follows" % label)
            t.check((title.width, title.height) == size if title else False, "%s: screenshot size" % label)
            # The game's report of itself agrees: every frame a line, the splash screen's title
            # after its presenter line.
            g.wait_state(lambda s: s["screen"] == "splash" and s["title"], "%s: the report names the title" % label)
            with open(g.state_path) as f:
                lines = [json.loads(line) for line in f if line.endswith("\n")]
            t.check([s["frame"] for s in lines] == list(range(1, len(lines) + 1)),
                    "%s: one report line per frame, numbered from 1" % label)
            t.check(not lines[0]["title"], "%s: the first frame's report is of the presenter line" % label)
            rc = g.close()
            t.check(rc == 0, "%s: closing the window exits with 0, got %r" % (label, rc))
            t.check(g.output() == "Using vertex buffer objects for geometry.\n",
                    "%s: output is the geometry line only: %r" % (label, g.output()))
            return


def main(t):
    splash_walk(t, "default", [], (800, 480))
    splash_walk(t, "large", ["scrW", "1024", "scrH", "600"], (1024, 600))


run_test(main)

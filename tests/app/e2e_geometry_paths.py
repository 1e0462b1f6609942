"""Both geometry paths: buffer objects normally, client-side vertex arrays on an OpenGL 1.3
driver, with the same pixels on the splash screen."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
from splash_views import Atlas, is_presenter, is_title  # noqa: E402


def shots(t, label, gl13):
    atlas = Atlas()
    with Game(t, label=label, gl13=gl13) as g:
        g.wait_window()
        presenter = g.wait_screenshot(is_presenter, "presenter", timeout=10)
        title = g.wait_view(lambda s: is_title(s, atlas), "title")
        t.check(g.close() == 0, "%s: exit code 0" % label)
        return g.output(), presenter, title


def main(t):
    out_vbo, p_vbo, t_vbo = shots(t, "vbo", False)
    out_va, p_va, t_va = shots(t, "arrays", True)
    t.check(out_vbo.startswith("Using vertex buffer objects for geometry.\n"), "buffer objects line: %r" % out_vbo)
    t.check(out_va.startswith("Using vertex arrays for geometry.\n"), "vertex arrays line: %r" % out_va)
    for name, a, b in (("presenter", p_vbo, p_va), ("title", t_vbo, t_va)):
        if t.check(a is not None and b is not None, "%s screen reached on both paths" % name):
            t.check(a.difference(b) == 0, "%s screen: pixels differ in %s places" % (name, a.difference(b)))


run_test(main)

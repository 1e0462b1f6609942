"""Animals in a stored flat world, with real mouse and keys: four blows topple an animal (its
label counts 100, 75, 50, 25 and goes), the animal files saved on leaving lose exactly that one,
and the spawner item puts a new animal where the player aims.

Fixture: a grass plain (rows 0 and 1), the eye at (128, 3, 128) looking along +z. Hamlet stands
in a pen two cells wide (x 127..128) and one deep (z 130) two cells ahead: the ground around
the pen is dug out in row 1, so he turns back at its edges and stays in reach. Lucky grazes far
off, out of sight. Aiming is closed-loop: the label is drawn at Hamlet's projected position, so
the view is tilted until the label stands just above the crosshair and a blow is struck only
while the label is centred.

The stored eye is a whole number, so the view ray runs exactly along the cells' x = 128 edge,
and the pick names the -x face of whatever it hits (the x test comes first). Before using the
spawner the player therefore strafes against a wall stub at x = 126, which leaves the eye well
inside cell x = 127.
"""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "e2e")]
from harness import Game, run_test  # noqa: E402
from walk_support import (NAMES, Font, World, grid_cell, leave_world, load_stored_world,  # noqa: E402
                          pick_from_palette, saved_animals, saved_spawn, strafe_into_column)

PEN = [(127, 130), (128, 130)]


def fixture():
    w = World()
    w.fill_rows(1, 1)
    for x in range(126, 130):
        for z in range(129, 132):
            if (x, z) not in PEN:
                w.set(x, 1, z, 0)
    w.set(126, 2, 127, 4)  # the wall stub the player strafes against
    w.set(126, 2, 128, 4)
    w.spawn = (128, 3, 128)
    w.add_animal(128.0, 2.5, 130.5, 0, "Hamlet", heading=90.0)
    w.add_animal(170.5, 2.5, 190.5, 1, "Lucky", heading=0.0)
    return w


def hamlet_label(font, shot, health):
    found = font.find(shot, "Hamlet %d" % health)
    return found[0] if found else None


def pink(shot, region=(0, 100, 800, 480)):
    """Pixels of the pig's pink skin."""
    return shot.count(lambda p: p[0] > 180 and p[0] > p[1] + 40 and p[2] > p[1], region, step=2)


def main(t):
    font = Font()
    with Game(t, files=fixture().files()) as g:
        load_stored_world(g)
        first = g.screenshot("hamlet")
        t.check(hamlet_label(font, first, 100) is not None, "Hamlet's label reads \"Hamlet 100\"")
        t.check(not font.labels(first, names=NAMES[1]), "Lucky, far off, shows no label")
        t.check(pink(first) > 300, "the pig is drawn")

        # Tilt the view down until the label's foot (Hamlet's top) is just above the centre:
        # the crosshair is then on his body.
        label = hamlet_label(font, first, 100)
        for _ in range(80):
            if label is not None and label[1] + 10 <= 215:
                break
            g.move_relative(0, 2)
            g.wait_still("the tilt acted on", keys=("pitch",))
            label = hamlet_label(font, g.screenshot(), 100) or label
        t.check(label is not None and 190 <= label[1] + 10 <= 215, "the view is tilted onto Hamlet (label at %r)"
                % (label,))

        health = 100
        for blow in range(4):
            # Strike only while the label, which starts at Hamlet's projected centre, is centred.
            for _ in range(300):
                shot = g.screenshot()
                label = hamlet_label(font, shot, health)
                if label is not None and abs(label[0] - 400) <= 12 and 185 <= label[1] + 10 <= 225:
                    break
                time.sleep(0.1)
            else:
                t.check(False, "Hamlet came into the crosshair for blow %d" % (blow + 1))
                break
            g.press(1)
            health -= 25
            if health > 0:
                shot = g.wait_view(lambda s: hamlet_label(font, s, health) is not None, "blow-%d" % (blow + 1)) \
                    or g.screenshot("blow-%d" % (blow + 1))
            else:
                shot = g.wait_view(lambda s: not font.labels(s, names=["Hamlet"]), "blow-%d" % (blow + 1)) \
                    or g.screenshot("blow-%d" % (blow + 1))
            if health > 0:
                t.check(hamlet_label(font, shot, health) is not None and hamlet_label(font, shot, health + 25) is None,
                        "after blow %d the label reads \"Hamlet %d\"" % (blow + 1, health))
            else:
                t.check(not font.labels(shot, names=["Hamlet"]), "the fourth blow takes the label away")
        gone = g.wait_view(lambda s: pink(s) < 20, "toppled") or g.screenshot("toppled")
        t.check(pink(gone) < 20, "the toppled pig has vanished (pink pixels left: %d)" % pink(gone))

        # The spawner (palette item 63) aimed at the ground just beyond the pen, from inside
        # cell x = 127 (D strafes toward -x).
        gone = strafe_into_column(g, font, "d", 127)
        before = {text for text, _, _ in font.labels(gone, healths=(100,))}
        pick_from_palette(g, *grid_cell(63), name="spawner")
        g.press(3)

        def new_labels(s):
            return {text for text, _, _ in font.labels(s, healths=(100,))} - before
        spawned = g.wait_view(new_labels, "spawned") or g.screenshot("spawned")
        after = {text for text, _, _ in font.labels(spawned, healths=(100,))}
        print("labels before the spawner:", before, "after:", after)
        t.check(len(after - before) == 1, "the spawner brings one new label \"<name> 100\"")

        leave_world(g)
        rc = g.close()
        t.check(rc == 0, "the game exits with 0 (got %r)" % rc)

        spawn = saved_spawn(g)
        t.check(spawn == (127, 3, 128), "the strafe ended against the wall stub, in cell x 127 (spawn %r)" % (spawn,))
        count, records = saved_animals(g)
        print("saved animals:", count, records)
        t.check(count == len(records) == 2, "two animals saved: Lucky and the spawned one")
        # The spawner picks a random name, which may be Lucky's or Hamlet's again: the records
        # are told apart by where they stand (Lucky grazes far off, beyond x 150).
        lucky = [r for r in records if r["x"] > 150]
        t.check(len(lucky) == 1 and lucky[0]["name"] == "Lucky" and lucky[0]["kind"] == 1,
                "Lucky is kept with his name and kind")
        new = [r for r in records if r["x"] <= 150]
        # Hamlet, Lucky and the spawned animal would be three: besides Lucky only one is left.
        if t.check(len(new) == 1, "Hamlet is not saved any more: one spawned record beside Lucky"):
            a = new[0]
            t.check(a["kind"] in (0, 1) and a["name"] in NAMES[a["kind"]], "its name belongs to its kind")
            t.check(a["health"] == 100, "saved at full health")
            t.check(126 <= a["x"] < 130 and 130 <= a["z"] < 132.5 and a["y"] in (1.5, 2.5),
                    "it stands where the crosshair pointed, beyond the pen (%.2f, %.2f, %.2f)"
                    % (a["x"], a["y"], a["z"]))
            t.check(after - before == {"%s 100" % a["name"]}, "the new label names the saved animal")


run_test(main)

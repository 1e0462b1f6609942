"""Kills the saving helper (save_loop) at random moments, 100 times, and checks at every restart
that the world set it finds is whole: the count file matches its records and every file of the
set comes from one save. Each run waits for the helper's own reports ("found", "saved"), never
for a fixed time; the moment of the kill is drawn at random within one save's duration.

Usage: save_kill_test.py <save_loop binary> <work folder> [kills]
"""

import os
import random
import shutil
import signal
import subprocess
import sys
import time


def main():
    helper, work = sys.argv[1], sys.argv[2]
    kills = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rng = random.Random(int(os.environ.get("TOV_KILL_SEED", "15")))
    save_time = 0.05  # refined from the helper's own pace
    generation = 1
    recovered = 0
    last_saved = None
    for run in range(kills + 1):
        # The last start only recovers and checks, so what it leaves is what a start leaves.
        args = [helper, work, str(generation)] + (["0"] if run == kills else [])
        p = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        lines = []

        def read():
            line = p.stdout.readline()
            if not line:
                p.wait()
                raise SystemExit("run %d: the helper ended early (code %s) after %r" % (run, p.returncode, lines))
            lines.append(line.strip())
            return line.split()

        head = read()
        assert head[0] == "recovered", lines
        recovered += int(head[1]) > 0
        found = read()
        if found[0] != "found":
            p.kill()
            raise SystemExit("run %d: the set is broken: %s" % (run, " ".join(found)))
        # The set found is the last one saved or the one after it (a save killed after its
        # commit point is completed at start-up): never older, never a mixture.
        if last_saved is not None:
            got = int(found[1]) if found[1] != "none" else None
            if got not in (last_saved, last_saved + 1):
                p.kill()
                raise SystemExit("run %d: found generation %s, last saved %s" % (run, got, last_saved))
        if run == kills:
            p.wait()
            break
        # Let one to three saves finish, then kill somewhere inside the next.
        t0 = time.monotonic()
        for _ in range(rng.randint(1, 3)):
            saved = read()
            assert saved[0] == "saved", lines
            last_saved = int(saved[1])
        save_time = 0.7 * save_time + 0.3 * (time.monotonic() - t0) / max(1, len(lines) - 2)
        time.sleep(rng.uniform(0, save_time))
        p.send_signal(signal.SIGKILL)
        rest = p.stdout.read().split("\n")
        p.wait()
        for line in rest:
            if line.startswith("saved"):
                last_saved = int(line.split()[1])
        generation = last_saved + 10  # every run's saves carry numbers of their own
    leftovers = [f for f in os.listdir(work) if ".tmp" in f or "journal" in f]
    print("%d kills; %d restarts completed an interrupted save; leftovers after the last start: %s"
          % (kills, recovered, leftovers or "none"))
    if leftovers:
        raise SystemExit("temporary files survived a start-up: %s" % leftovers)


if __name__ == "__main__":
    main()

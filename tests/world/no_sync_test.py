"""A file system that cannot sync still saves: the saving helper (save_loop) runs with fsync
failing as such file systems fail it (a preloaded library), saves its world set twice, and a
second start finds the second save whole. Usage: no_sync_test.py <save_loop> <library> <folder>"""

import os
import shutil
import subprocess
import sys


def main():
    helper, library, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, LD_PRELOAD=library)
    first = subprocess.run([helper, work, "5", "2"], env=env, capture_output=True, text=True, timeout=120)
    lines = first.stdout.split()
    if first.returncode != 0 or "saved 6" not in first.stdout:
        raise SystemExit("saving without sync failed (code %d): %s %s" % (first.returncode, lines, first.stderr))
    again = subprocess.run([helper, work, "100", "0"], capture_output=True, text=True, timeout=120)
    if "found 6" not in again.stdout:
        raise SystemExit("the set saved without sync did not load whole: %s" % again.stdout)
    print("saved twice without sync; the next start found generation 6 whole")


if __name__ == "__main__":
    main()

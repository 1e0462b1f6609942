#!/usr/bin/env bash
# Frame times of the real game: starts it under a virtual X server in a new landscape world at
# every view distance, in both memory modes, walks and turns for a while, and prints the median
# working time per frame (the pacing sleep left out) with its ratio to the nearest view distance
# of the same mode (the baseline), frames per second, peak memory, and the slowest frame and the
# frames over 50 ms from five seconds after the click that started the world. The baseline is
# run again before and after every other view distance (veryLow, low, veryLow, medium, veryLow,
# ...), and each ratio is taken against the two runs beside it, so that a machine whose speed
# drifts during the script slows a figure and its baseline alike.
# Then it starts new worlds again and again without walking, in performance mode with
# conservative mode as the baseline, and prints the time from the click that starts a world to
# its first frame on the screen (generation, meshing and upload of the world, the first draw).
#
# Last it plays a new world standing still with an autosave every 2 seconds, and once without,
# and prints the longest frames of both and how many saves were written meanwhile.
#
#   bash scripts/frame-bench.sh [seconds per run, default 12; 0 skips the frame times]
#                               [build folder, default build/] [starts per mode, default 12;
#                               0 skips the click-to-first-frame figure]
#                               [seconds of the autosave runs, default 20; 0 skips them]
#
# Every world is the same one (its seed comes from the wall clock, which the preloaded library
# holds at $FRAME_BENCH_CLOCK seconds, default 1700000000), so that runs and builds compare
# like with like; FRAME_BENCH_CLOCK= (empty) gives every world the real clock's seed.
#
# The working time of a frame is measured by a small preloaded library: the time from one
# buffer swap to the next, minus the time spent inside SDL_Delay in between. It also counts the
# vertices drawn in each frame: the frame work at the far view follows them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-12}
build=${2:-$root/build}
starts=${3:-12}
autosave=${4:-20}
export WALL_CLOCK=${FRAME_BENCH_CLOCK-1700000000}
[ -x "$build/tovarine" ] || bash "$root/scripts/build.sh" "$build"
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$root/scripts/frame-preload.sh"
frame_preload "$work"

cat > "$work/bench.py" <<'EOF'
import os, statistics, sys, time
root, work, seconds, starts = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
autosave_seconds = float(sys.argv[5])
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
sys.path.insert(0, os.path.join(root, "tests", "menu"))
from harness import Display, Game, TestRun  # noqa: E402
import menu_views as mv  # noqa: E402

W, H = 800, 480
NAMES = ["veryLow", "low", "medium", "high", "veryHigh"]
rows = []
t = TestRun("frame-bench")
display = Display()
t.on_cleanup(display.stop)

def click(g, page, key):
    x, y = page.centre_of(key)
    g.click_at(int(x), int(y))
    time.sleep(0.4)

atlas = mv.Atlas()

def to_main_page(g):
    """Starts the game and presses Return until the main page shows as its layout predicts (a
    press before the title screen takes input is repeated). Returns the page."""
    g.start()
    g.wait_window()
    main = mv.main_page(W, H, load_button=False)
    if g.press_until("Return", lambda s: mv.matches(s, main, atlas), "main") is None:
        raise RuntimeError("%s: the main page did not show" % g.label)
    return main

def frame_run(mode, vd):
    """One run at view distance vd: (median working time, median vertices in thousands, frames
    per second, peak MiB, slowest frame after 5 s, frames over 50 ms after 5 s)."""
    log = os.path.join(work, "frames-%s-%d-%d.txt" % (mode, vd, len(runs)))
    g = Game(t, label="%s-%d-%d" % (mode, vd, len(runs)), display=display,
             env={"LD_PRELOAD": os.path.join(work, "frametimes.so"), "FRAME_LOG": log})
    main = to_main_page(g)
    click(g, main, "settings")
    click(g, mv.settings_page(W, H, 4), NAMES[vd])
    click(g, mv.settings_page(W, H, vd), "back")
    click(g, main, "newWorld")
    click(g, mv.new_world_page(W, H), "perlinNoise")
    clicked = time.monotonic() * 1000.0  # the same clock as the frame log's stamps
    click(g, mv.memory_page(W, H), mode)
    time.sleep(4.0)  # generation and, in performance mode, the whole world's meshes
    start = time.monotonic()
    g.key_down("w")
    while time.monotonic() - start < seconds:
        g.move_relative(12, 0)
        time.sleep(0.1)
    g.key_up("w")
    peak = 0
    with open("/proc/%d/status" % g.proc.pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                peak = int(line.split()[1]) // 1024
    g.close()
    frames = []
    with open(log) as f:
        for line in f:
            stamp, busy, drawn = map(float, line.split())
            frames.append((stamp, busy, drawn))
    end = frames[-1][0] if frames else 0
    window = [b for s, b, v in frames if end - s <= seconds * 1000 - 1000 and end - s >= 1000]
    vertices = statistics.median(v for s, b, v in frames if 1000 <= end - s <= seconds * 1000 - 1000) \
        if window else float("nan")
    fps = len(window) / max(seconds - 2, 1)
    median = statistics.median(window) if window else float("nan")
    settled = [b for s, b, v in frames if s - clicked >= 5000]
    slowest = max(settled) if settled else float("nan")
    over = sum(1 for b in settled if b > 50)
    runs.append((mode, vd, median))
    print("%-12s %-9s %7.2f ms %6.0f k vertices %6.1f fps %6d MiB, slowest %.1f ms, %d over 50 ms"
          % (mode, NAMES[vd], median, vertices / 1000, fps, peak, slowest, over), flush=True)
    return median, vertices / 1000, fps, peak, slowest, over

runs = []
for mode in ("conservative", "performance") if seconds > 0 else ():  # 0 s: first frames only
    baselines = [frame_run(mode, 0)]
    measured = []
    for vd in range(1, 5):
        measured.append((vd, frame_run(mode, vd)))
        baselines.append(frame_run(mode, 0))
    # veryLow: the median of its runs; every other distance against the runs just before and after.
    low = [b[0] for b in baselines]
    first = baselines[0]
    rows.append((mode, NAMES[0], statistics.median(low), 1.0, first[1], first[2], first[3],
                 max(b[4] for b in baselines), sum(b[5] for b in baselines)))
    for k, (vd, m) in enumerate(measured):
        beside = (low[k] + low[k + 1]) / 2
        ratio = m[0] / beside if beside > 0 else float("nan")
        rows.append((mode, NAMES[vd], m[0], ratio, m[1], m[2], m[3], m[4], m[5]))
print()
print("| memory mode | view distance | median working time per frame | ratio to veryLow (baseline, the runs before and after) "
      "| median vertices per frame | frames per second | peak memory | slowest frame after 5 s "
      "| frames over 50 ms after 5 s |")
print("|---|---|---|---|---|---|---|---|---|")
for r in rows:
    print("| %s | %s | %.2f ms | %.2f | %.0f k | %.1f | %d MiB | %.1f ms | %d |" % r)
if rows:
    print("goal: every ratio <= 2.00 (worst %.2f), no frame over 50 ms after 5 s (%d in all)"
          % (max(r[3] for r in rows), sum(r[8] for r in rows)))

# --- click to first frame ----------------------------------------------------------------------
# From the press on the memory mode's button to the buffer swap that first shows the world. The
# menu grabs the input in the frame that builds the world: the swap that ends that frame shows
# the menu's last picture, the next one the world.
def first_frame_ms(mode, n):
    log = os.path.join(work, "first-%s-%d.txt" % (mode, n))
    grabs = os.path.join(work, "grab-%s-%d.txt" % (mode, n))
    g = Game(t, label="first-%s-%d" % (mode, n), display=display,
             env={"LD_PRELOAD": os.path.join(work, "frametimes.so"), "FRAME_LOG": log, "GRAB_LOG": grabs})
    def read(path):
        try:
            with open(path) as f:
                return [tuple(map(float, line.split())) for line in f if line.strip()]
        except (OSError, ValueError):
            return []
    main = to_main_page(g)
    click(g, main, "newWorld")
    click(g, mv.new_world_page(W, H), "perlinNoise")
    x, y = mv.memory_page(W, H).centre_of(mode)
    g.move(int(x), int(y))
    time.sleep(0.3)
    pressed = time.monotonic() * 1000.0
    g.xdotool("mousedown", 1)
    time.sleep(0.2)
    g.xdotool("mouseup", 1)
    # Wait for the grab and two swaps after it, whatever the machine's load.
    deadline = time.monotonic() + 60
    shown = []
    while time.monotonic() < deadline:
        marks = [m[0] for m in read(grabs) if m[0] > pressed]
        shown = [f for f in read(log) if marks and f[0] > marks[0]]
        if len(shown) >= 2:
            break
        time.sleep(0.1)
    g.close()
    if len(shown) < 2:
        return float("nan"), float("nan"), float("nan")
    # The figure, and within it the frame that builds the world and the first world frame.
    return shown[1][0] - pressed, shown[0][1], shown[1][1]

# --- frames while the world autosaves ------------------------------------------------------------
# A new world, the player standing still; the image file is polled to count the saves. Every
# frame from two seconds after the world showed up to the end is judged: its working time (the
# pacing sleep left out) and the time from the swap before it (what the player sees).
def autosave_frames(period):
    label = "autosave-%d" % period
    log = os.path.join(work, "frames-%s.txt" % label)
    conf = ("autosave.seconds = %d\n" % period).encode()
    g = Game(t, label=label, display=display, files={"tovarine.conf": conf},
             env={"LD_PRELOAD": os.path.join(work, "frametimes.so"), "FRAME_LOG": log})
    main = to_main_page(g)
    click(g, main, "newWorld")
    click(g, mv.new_world_page(W, H), "perlinNoise")
    click(g, mv.memory_page(W, H), "conservative")
    image = g.path("World1.dump.gz")
    while not os.path.exists(g.path("World1.dump.gz")) and period > 0 and g.running():
        time.sleep(0.05)  # the first save: the world is running
    if period == 0:
        time.sleep(4.0)
    begin = time.monotonic() * 1000.0 + 2000.0
    saves, last = 0, None
    end = time.monotonic() + autosave_seconds
    while time.monotonic() < end:
        try:
            stamp = os.stat(image).st_mtime_ns
        except FileNotFoundError:
            stamp = None
        if stamp is not None and stamp != last:
            saves += last is not None
            last = stamp
        time.sleep(0.05)
    g.close()
    frames = []
    with open(log) as f:
        previous = None
        for line in f:
            at, busy = map(float, line.split()[:2])
            if at >= begin and previous is not None:
                frames.append((busy, at - previous))
            previous = at
    worst_busy = max(b for b, _ in frames) if frames else float("nan")
    worst_gap = max(d for _, d in frames) if frames else float("nan")
    over = sum(1 for b, _ in frames if b > 50.0)
    busy = sorted(b for b, _ in frames)
    p99 = busy[int(0.99 * (len(busy) - 1))] if busy else float("nan")
    median = statistics.median(busy) if busy else float("nan")
    return len(frames), saves, median, p99, worst_busy, worst_gap, over

if autosave_seconds > 0:
    print()
    print("| autosave period | frames judged | saves written | median working time | 99th percentile | longest working time | longest swap to swap | frames over 50 ms |")
    print("|---|---|---|---|---|---|---|---|")
    for period in (2, 0):
        n, saves, median, p99, busy, gap, over = autosave_frames(period)
        print("| %s | %d | %d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %d |"
              % (("%d s" % period if period else "off"), n, saves, median, p99, busy, gap, over), flush=True)

if starts <= 0:  # frame times only
    t.cleanup()
    sys.exit(0)
figures = {"performance": [], "conservative": []}
parts = {"performance": [], "conservative": []}
for n in range(starts):
    for mode in ("performance", "conservative"):  # interleaved: the same load for both
        total, build, first = first_frame_ms(mode, n)
        figures[mode].append(total)
        parts[mode].append((build, first))
    print("start %2d: performance %7.1f ms (build frame %5.1f, first world frame %5.1f), "
          "conservative %7.1f ms (%5.1f, %5.1f)"
          % ((n + 1, figures["performance"][-1]) + parts["performance"][-1] +
             (figures["conservative"][-1],) + parts["conservative"][-1]), flush=True)
t.cleanup()
if starts == 0:
    sys.exit(0)

perf, cons = figures["performance"], figures["conservative"]
mp, mc = statistics.median(perf), statistics.median(cons)
print()
print("| click to first frame (%d starts each) | median | slowest | starts over 300 ms |" % starts)
print("|---|---|---|---|")
print("| performance mode | %.1f ms | %.1f ms | %d |" % (mp, max(perf), sum(1 for v in perf if v > 300)))
print("| conservative mode (baseline) | %.1f ms | %.1f ms | %d |" % (mc, max(cons), sum(1 for v in cons if v > 300)))
print("| ratio of the medians | %.2f | | |" % (mp / mc if mc > 0 else float("nan")))
for mode in ("performance", "conservative"):
    print("%s: median build frame %.1f ms, median first world frame %.1f ms"
          % (mode, statistics.median(b for b, f in parts[mode]), statistics.median(f for b, f in parts[mode])))
print("goal: every performance start under 300 ms, median under 150 ms")
EOF
TOV_BIN="$build/tovarine" TOV_DATA_DIR="$build/data" TOV_OUT_DIR="$work/out" \
  python3 "$work/bench.py" "$root" "$work" "$seconds" "$starts" "$autosave"

#!/usr/bin/env bash
# Frame times of the real game: starts it under a virtual X server in a new landscape world at
# every view distance, in both memory modes; in each the player stands still, then turns on the
# spot, then walks straight on. It prints per window the median working time per frame (the
# pacing sleep left out), the worst of the three ratios to the nearest view distance of the same
# mode (the baseline), the vertices drawn, peak memory, and the slowest frame and the frames over
# 50 ms from five seconds after the click that started the world. The baseline is run again
# before and after every other view distance (veryLow, low, veryLow, medium, veryLow, ...), and
# each ratio is taken against the two runs beside it, so that a machine whose speed drifts during
# the script slows a figure and its baseline alike.
# Then the peak memory of the landscape at veryHigh in performance mode beside a minimal SDL +
# OpenGL program on the same driver; the worlds at their worst, made from that landscape (the
# landscape itself as the baseline, with a light on every column, and a 3-D checkerboard), each
# stored and loaded at veryHigh in performance mode; and the frames of a daylight step in both
# modes, the game's clock moved on to it.
# Then it starts new worlds again and again without walking, in performance mode with
# conservative mode as the baseline, and prints the time from the click that starts a world to
# its first frame on the screen (generation, meshing and upload of the world, the first draw).
#
# Last it plays a new world standing still with an autosave every 2 seconds, and once without,
# and prints the longest frames of both and how many saves were written meanwhile.
#
#   bash scripts/frame-bench.sh [seconds per window, default 6; 0 skips the frame times]
#                               [build folder, default build/] [starts per mode, default 12;
#                               0 skips the click-to-first-frame figure]
#                               [seconds of the autosave runs, default 20; 0 skips them]
#                               [1: the worlds at their worst and the daylight step (default), 0: not,
#                               2: only they (after one landscape run at veryHigh, performance mode)]
#
# Every world is the same one (its seed comes from the wall clock, which the preloaded library
# holds at $FRAME_BENCH_CLOCK seconds, default 1700000000), so that runs and builds compare
# like with like; FRAME_BENCH_CLOCK= (empty) gives every world the real clock's seed.
#
# The working time of a frame is measured by a small preloaded library: the time from one
# buffer swap to the next, minus the time spent inside SDL_Delay in between. It also counts the
# vertices drawn in each frame: the frame work at the far view follows them. The daylight step
# preloads the build's tests/support/libtov_tick_shift.so beside it.
set -euo pipefail
export TOV_STATE_REPORT=  # the games measured write no state report
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-6}
build=${2:-$root/build}
starts=${3:-12}
autosave=${4:-20}
worst=${5:-1}
export WALL_CLOCK=${FRAME_BENCH_CLOCK-1700000000}
[ -x "$build/tovarine" ] || bash "$root/scripts/build.sh" "$build"
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$root/scripts/frame-preload.sh"
frame_preload "$work"
# The memory floor: a window of the same size on the same driver, cleared and swapped every 12 ms
# for the given seconds; prints its peak resident memory (kB).
cat > "$work/minimal.c" <<'EOF'
#include <SDL.h>
#include <GL/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
int main(int argc, char** argv) {
    const unsigned ms = (argc > 1 ? (unsigned)atoi(argv[1]) : 4) * 1000u;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (!SDL_SetVideoMode(800, 480, 0, SDL_OPENGL)) return 1;
    const unsigned start = SDL_GetTicks();
    while (SDL_GetTicks() - start < ms) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {}
        glClearColor(0.6289f, 0.6953f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapBuffers();
        SDL_Delay(12);
    }
    char line[256];
    FILE* f = fopen("/proc/self/status", "r");
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) printf("%ld\n", atol(line + 6));
    if (f) fclose(f);
    SDL_Quit();
    return 0;
}
EOF
cc -O2 -o "$work/minimal" "$work/minimal.c" $(sdl-config --cflags --libs) -lGL

cat > "$work/bench.py" <<'EOF'
import os, statistics, sys, time
root, work, seconds, starts = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
autosave_seconds, worst, build = float(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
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

def to_main_page(g, load_button=False):
    """Starts the game and presses Return until the main page shows as its layout predicts (a
    press before the title screen takes input is repeated). Returns the page."""
    g.start()
    g.wait_window()
    main = mv.main_page(W, H, load_button=load_button)
    if g.press_until("Return", lambda s: mv.matches(s, main, atlas), "main") is None:
        raise RuntimeError("%s: the main page did not show" % g.label)
    return main

def read_log(path):
    """The frame log's lines: (swap stamp ms, working time ms, vertices)."""
    try:
        with open(path) as f:
            return [tuple(map(float, line.split())) for line in f if line.strip()]
    except (OSError, ValueError):
        return []

def wait_shown(g, grabs, log, pressed):
    """Waits for the grab after the press and two swaps after it (the second shows the world);
    returns the stamp of that swap and the working times of the build frame and the first world
    frame, or None after a minute."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and g.running():
        marks = [m[0] for m in read_log(grabs) if m[0] > pressed]
        shown = [f for f in read_log(log) if marks and f[0] > marks[0]]
        if len(shown) >= 2:
            return shown[1][0], shown[0][1], shown[1][1]
        time.sleep(0.05)
    return None

def peak_mib(g):
    with open("/proc/%d/status" % g.proc.pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    return 0

def enter_world(g, mode, vd, stored):
    """From the title screen into a world at view distance vd (None: as the settings stored in
    the working folder say) in the memory mode: a new landscape, or the stored world in slot 1.
    Returns the time of the press that starts it (the frame log's clock)."""
    main = to_main_page(g, load_button=stored)
    if vd is not None:
        click(g, main, "settings")
        click(g, mv.settings_page(W, H, 4), NAMES[vd])
        click(g, mv.settings_page(W, H, vd), "back")
    if stored:
        click(g, main, "loadWorld")
        click(g, mv.load_page(W, H, "World1", previous=False, next_=False), "loadSelWorld")
    else:
        click(g, main, "newWorld")
        click(g, mv.new_world_page(W, H), "perlinNoise")
    x, y = mv.memory_page(W, H).centre_of(mode)
    g.move(int(x), int(y))
    time.sleep(0.3)
    pressed = time.monotonic() * 1000.0  # the same clock as the frame log's stamps
    g.xdotool("mousedown", 1)
    time.sleep(0.2)
    g.xdotool("mouseup", 1)
    return pressed

WINDOWS = ("standing", "turning", "walking")

def frame_run(mode, vd, files=None, label=None):
    """One run at view distance vd, in a new landscape world or (files given) the stored world
    they hold: the player stands still, then turns on the spot, then walks straight on, each
    for `seconds`. Returns a dict: per window the median working time, and the median vertices
    per frame, frames per second, peak MiB, click to first frame, the slowest frame and the
    frames over 50 ms from 5 s after the click."""
    label = label or "%s-%d-%d" % (mode, vd, len(runs))
    log = os.path.join(work, "frames-%s.txt" % label)
    grabs = os.path.join(work, "grab-%s.txt" % label)
    g = Game(t, label=label, display=display, files=files,
             env={"LD_PRELOAD": os.path.join(work, "frametimes.so"), "FRAME_LOG": log, "GRAB_LOG": grabs})
    pressed = enter_world(g, mode, vd, files is not None)
    shown = wait_shown(g, grabs, log, pressed)
    first = shown[0] - pressed if shown else float("nan")
    # The first seconds load the world around the eye (conservative mode) or draw it the first
    # times; the windows start after them.
    time.sleep(max(0.0, 4.0 - (time.monotonic() * 1000.0 - pressed) / 1000.0))
    bounds = []
    for window in WINDOWS:
        begin = time.monotonic() * 1000.0
        if window == "walking":
            g.key_down("w")
        while time.monotonic() * 1000.0 - begin < seconds * 1000:
            if window == "turning":
                g.move_relative(12, 0)
            time.sleep(0.1)
        if window == "walking":
            g.key_up("w")
        bounds.append((begin, time.monotonic() * 1000.0))
    peak = peak_mib(g)
    g.close()
    frames = read_log(log)
    out = {"peak": peak, "first": first}
    inside = []
    for window, (b, e) in zip(WINDOWS, bounds):
        # Each window without its first second (the change of motion settles).
        w = [f for f in frames if b + 1000 <= f[0] <= e]
        inside += w
        out[window] = statistics.median(f[1] for f in w) if w else float("nan")
    out["vertices"] = statistics.median(f[2] for f in inside) / 1000 if inside else float("nan")
    out["fps"] = len(inside) / max(len(WINDOWS) * (seconds - 1), 1)
    settled = [f[1] for f in frames if f[0] - pressed >= 5000]
    out["slowest"] = max(settled) if settled else float("nan")
    out["over"] = sum(1 for b in settled if b > 50)
    out["workdir"] = g.workdir
    runs.append(label)
    print("%-28s %s, %6.0f k vertices %6.1f fps %6d MiB, first frame %.0f ms, slowest %.1f ms, %d over 50 ms"
          % (label, ", ".join("%s %.2f ms" % (w, out[w]) for w in WINDOWS), out["vertices"], out["fps"],
             peak, first, out["slowest"], out["over"]), flush=True)
    return out

runs = []
stored_landscape = None  # the files of the performance-mode veryHigh world, for the worlds below
for mode in ("conservative", "performance") if seconds > 0 and worst != 2 else ():  # 0 s: first frames only
    baselines = [frame_run(mode, 0)]
    measured = []
    for vd in range(1, 5):
        measured.append((vd, frame_run(mode, vd)))
        baselines.append(frame_run(mode, 0))
    # veryLow: the median of its runs; every other distance against the runs just before and after.
    first = baselines[0]
    rows.append((mode, NAMES[0]) + tuple(statistics.median(b[w] for b in baselines) for w in WINDOWS) +
                (1.0, first["vertices"], first["peak"], max(b["slowest"] for b in baselines),
                 sum(b["over"] for b in baselines)))
    for k, (vd, m) in enumerate(measured):
        ratios = []
        for w in WINDOWS:
            beside = (baselines[k][w] + baselines[k + 1][w]) / 2
            ratios.append(m[w] / beside if beside > 0 else float("nan"))
        rows.append((mode, NAMES[vd]) + tuple(m[w] for w in WINDOWS) + (max(ratios), m["vertices"], m["peak"],
                                                                         m["slowest"], m["over"]))
        if mode == "performance" and vd == 4:
            stored_landscape = m
print()
print("| memory mode | view distance | median working time standing / turning / walking | worst ratio of the three "
      "to veryLow's (baseline, the runs before and after) | median vertices per frame | peak memory "
      "| slowest frame after 5 s | frames over 50 ms after 5 s |")
print("|---|---|---|---|---|---|---|---|")
for r in rows:
    print("| %s | %s | %.2f / %.2f / %.2f ms | %.2f | %.0f k | %d MiB | %.1f ms | %d |" % r)
if rows:
    print("goal: every ratio <= 2.00 (worst %.2f), no frame over 50 ms after 5 s (%d in all)"
          % (max(r[5] for r in rows), sum(r[9] for r in rows)))

if seconds > 0 and worst == 2:  # the worlds at their worst only: their landscape from one run
    stored_landscape = frame_run("performance", 4)

# --- a minimal SDL + OpenGL program ---------------------------------------------------------------
# The same window on the same driver, cleared and swapped at the game's pace: the memory floor of
# any game here. Its peak beside the game's in an ordinary landscape at veryHigh, performance mode.
def minimal_peak():
    import subprocess
    env = dict(os.environ, DISPLAY=display.name, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    env.pop("MESA_GL_VERSION_OVERRIDE", None)
    r = subprocess.run([os.path.join(work, "minimal"), str(max(seconds, 4))], env=env, capture_output=True,
                       text=True, timeout=120)
    return int(r.stdout.split()[0]) // 1024 if r.returncode == 0 and r.stdout.strip() else float("nan")

if stored_landscape is not None:
    floor = minimal_peak()
    print()
    print("| peak memory | MiB | baseline: minimal SDL + OpenGL program, MiB | ratio | goal |")
    print("|---|---|---|---|---|")
    print("| landscape, veryHigh, performance mode | %d | %d | %.2f | ratio <= 1.30 |"
          % (stored_landscape["peak"], floor, stored_landscape["peak"] / floor))

# --- worlds at their worst -----------------------------------------------------------------------
# Made here from the landscape the performance-mode veryHigh run left behind (closing the window
# saved it in slot 1), and run as stored worlds at veryHigh in performance mode: the same
# landscape as the baseline; that landscape with a light on the ground of every column (65,536
# entity records, as many as a world holds); and a 3-D checkerboard (every cell with x + y + z
# even solid: every face of every block shows).
import gzip, struct  # noqa: E402

def world_files(image, entities, spawn, settings_from):
    files = {"World1.dump.gz": gzip.compress(bytes(image), 1),
             "World1.dump.edescr.gz": gzip.compress(struct.pack("<i", len(entities)), 1),
             "World1.dump.entities.gz": gzip.compress(b"".join(struct.pack("<5i", *e) for e in entities), 1)}
    if spawn is not None:
        files["World1.dump.spawnpos.gz"] = gzip.compress(struct.pack("<3i", *spawn), 1)
    for name in ("general.settings.gz", "toggles.settings.gz"):
        path = os.path.join(settings_from, name)
        if os.path.exists(path):
            with open(path, "rb") as f:
                files[name] = f.read()
    return files

def read_gz(path, default=b""):
    try:
        with gzip.open(path) as f:
            return f.read()
    except OSError:
        return default

if worst and stored_landscape is not None:
    src = stored_landscape["workdir"]
    image = bytearray(read_gz(os.path.join(src, "World1.dump.gz")))
    raw = read_gz(os.path.join(src, "World1.dump.spawnpos.gz"))
    spawn = struct.unpack("<3i", raw[:12]) if len(raw) >= 12 else None
    old = read_gz(os.path.join(src, "World1.dump.entities.gz"))
    entities = [struct.unpack("<5i", old[i:i + 20]) for i in range(0, len(old) - 19, 20)]
    plain = world_files(image, entities, spawn, src)
    lit = bytearray(image)
    lights = []
    for x in range(256):
        for z in range(256):
            y = 63
            while y > 0 and lit[x * 16384 + (y - 1) * 256 + z] == 0:
                y -= 1
            if y <= 63 and lit[x * 16384 + y * 256 + z] == 0:
                lit[x * 16384 + y * 256 + z] = 254  # the light's own cell, as placing one on top makes it
            lights.append((x, y, z, 1, 5))
    lit_files = world_files(lit, lights[:65536], spawn, src)
    checker = bytearray(256 * 64 * 256)
    for x in range(256):
        for y in range(64):
            base = x * 16384 + y * 256
            start = (x + y) % 2
            checker[base + start:base + 256:2] = b"\x02" * ((256 - start + 1) // 2)
    checker_files = world_files(checker, [], (128, 66, 128), src)
    worlds = [("landscape (baseline)", plain), ("landscape, 65,536 lights", lit_files),
              ("3-D checkerboard", checker_files)]
    got = {}
    for name, files in worlds:
        got[name] = frame_run("performance", None, files, label="stored-%s" % name.split()[0].strip(",").lower()
                              + ("-lights" if "lights" in name else ""))
    base = got["landscape (baseline)"]
    print()
    print("| stored world, veryHigh, performance mode | median working time standing / turning / walking | ratio to the "
          "landscape's (worst of the three) | click to first frame | peak memory | slowest frame after 5 s | frames over 50 ms after 5 s |")
    print("|---|---|---|---|---|---|---|")
    for name, _ in worlds:
        m = got[name]
        ratio = max(m[w] / base[w] if base[w] > 0 else float("nan") for w in WINDOWS)
        print("| %s | %.2f / %.2f / %.2f ms | %.2f | %.0f ms | %d MiB | %.1f ms | %d |"
              % ((name,) + tuple(m[w] for w in WINDOWS) + (ratio, m["first"], m["peak"], m["slowest"], m["over"])))
    print("goals: lights ratio <= 2.00; checkerboard peak <= 1024 MiB, click to first frame <= 700 ms, "
          "median <= 33 ms, no frame over 50 ms after 5 s")

    # --- the frames of a daylight step -----------------------------------------------------------
    # The stored landscape in each mode, standing still; the game's clock is moved on (a
    # preloaded shift of SDL_GetTicks) to just before the first daylight step, then past it. The
    # frames from the second move on hold the step and the relighting of the world.
    shift_lib = os.path.join(build, "tests", "support", "libtov_tick_shift.so")
    if os.path.exists(shift_lib):
        print()
        print("| memory mode | median frame before the step | longest frame in the 3 s from the step | frames over 50 ms in them |")
        print("|---|---|---|---|")
        for mode in ("conservative", "performance"):
            label = "step-%s" % mode
            log = os.path.join(work, "frames-%s.txt" % label)
            grabs = os.path.join(work, "grab-%s.txt" % label)
            shift_file = os.path.join(work, "shift-%s.txt" % mode)
            open(shift_file, "w").close()
            g = Game(t, label=label, display=display, files=plain,
                     env={"LD_PRELOAD": os.path.join(work, "frametimes.so") + ":" + shift_lib, "FRAME_LOG": log,
                          "GRAB_LOG": grabs, "TICK_SHIFT_FILE": shift_file})
            pressed = enter_world(g, mode, None, True)
            wait_shown(g, grabs, log, pressed)
            time.sleep(8.0)  # the world around the eye loaded and its sections built
            with open(shift_file, "w") as f:
                f.write("90000")  # 90 s into the cycle: brightness 0.93, no step yet
            time.sleep(3.0)
            before = time.monotonic() * 1000.0
            with open(shift_file, "w") as f:
                f.write("96000")  # 96 s: brightness 0.88, a step
            time.sleep(3.0)
            g.close()
            frames = read_log(log)
            earlier = [f[1] for f in frames if before - 2000 <= f[0] < before]
            after = [f[1] for f in frames if before <= f[0] <= before + 3000]
            print("| %s | %.2f ms | %.1f ms | %d |" % (mode, statistics.median(earlier) if earlier else float("nan"),
                                                    max(after) if after else float("nan"),
                                                    sum(1 for b in after if b > 50)), flush=True)
        print("goal: no frame over 50 ms")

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
  python3 "$work/bench.py" "$root" "$work" "$seconds" "$starts" "$autosave" "$worst" "$build"

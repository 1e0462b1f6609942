#!/usr/bin/env bash
# A flood of entity-add datagrams against a hosting game, beside the same game kept quiet: the
# real game hosts a flat world inside a private network namespace, a scripted player joins and
# first sends only its position, then floods entity adds. Prints the median working time per
# frame and the frames per second of each phase and their ratio (tests/net/flood_bench.py).
# Needs root (the namespace).
#   bash scripts/lan-flood-bench.sh [seconds per phase, default 5] [build folder, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
build=${2:-$root/build}
[ -x "$build/tovarine" ] || bash "$root/scripts/build.sh" "$build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The working time of a frame: from one buffer swap to the next, less the time in SDL_Delay.
cat > "$work/frametimes.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}
static double last_swap = 0, slept = 0;
static FILE* out = NULL;

void SDL_Delay(unsigned ms) {
    static void (*real)(unsigned) = NULL;
    if (!real) real = (void (*)(unsigned))dlsym(RTLD_NEXT, "SDL_Delay");
    double t0 = now_ms();
    real(ms);
    slept += now_ms() - t0;
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void) = NULL;
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    double t = now_ms();
    if (!out) {
        const char* path = getenv("FRAME_LOG");
        out = fopen(path ? path : "frames.txt", "w");
        setvbuf(out, NULL, _IOLBF, 0);
    }
    if (last_swap > 0 && out) fprintf(out, "%.3f %.3f\n", t, t - last_swap - slept);
    last_swap = t;
    slept = 0;
}
C
cc -shared -fPIC -O2 -o "$work/frametimes.so" "$work/frametimes.c" -ldl
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LP_NUM_THREADS=4
export TOV_BIN="$build/tovarine" TOV_DATA_DIR="$build/data" TOV_OUT_DIR="$work/out" TOV_SOURCE_DIR="$root"
export FLOOD_PRELOAD="$work/frametimes.so"
bash "$root/tests/net/lan-netns.sh" python3 "$root/tests/net/flood_bench.py" "$seconds" "$work/frames.txt"

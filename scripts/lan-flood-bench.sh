#!/usr/bin/env bash
# A flood of entity-add datagrams against a hosting game, beside the same game kept quiet: the
# real game hosts a flat world inside a private network namespace, a scripted player joins and
# first sends only its position, then floods entity adds. Prints the median working time per
# frame and the frames per second of each phase and their ratio (tests/net/flood_bench.py).
# Needs root (the namespace).
#   bash scripts/lan-flood-bench.sh [seconds per phase, default 5] [build folder, default build/]
set -euo pipefail
export TOV_STATE_REPORT=  # the games measured write no state report
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
build=${2:-$root/build}
[ -x "$build/tovarine" ] || bash "$root/scripts/build.sh" "$build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The working time of each frame, from the preloaded library the frame benchmark uses too.
source "$root/scripts/frame-preload.sh"
frame_preload "$work"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LP_NUM_THREADS=4
export TOV_BIN="$build/tovarine" TOV_DATA_DIR="$build/data" TOV_OUT_DIR="$work/out" TOV_SOURCE_DIR="$root"
export FLOOD_PRELOAD="$work/frametimes.so"
bash "$root/tests/net/lan-netns.sh" python3 "$root/tests/net/flood_bench.py" "$seconds" "$work/frames.txt"

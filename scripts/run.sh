#!/usr/bin/env bash
# Builds what the game needs (the game, the world tool and the generated assets; no tests,
# benchmarks or fuzz targets) and starts it in play/, a working folder with data/ where worlds
# and settings are written. Arguments go to the game (scrW 1024 scrH 600 fullscreen).
# TOV_JOBS sets the number of parallel build jobs (default: every core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
# Configured once; after that the build itself re-runs cmake when a CMakeLists.txt changed.
[ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "${TOV_JOBS:-$(nproc)}" --target tovarine tovarine-world tov_assets
mkdir -p "$root/play"
ln -sfn "$root/build/data" "$root/play/data"
cd "$root/play"
exec "$root/build/tovarine" "$@"

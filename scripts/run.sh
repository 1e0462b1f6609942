#!/usr/bin/env bash
# Builds the game and starts it in play/, a working folder with data/ where worlds and
# settings are written. Arguments go to the game (scrW 1024 scrH 600 fullscreen).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" "$root/build"
mkdir -p "$root/play"
ln -sfn "$root/build/data" "$root/play/data"
cd "$root/play"
exec "$root/build/tovarine" "$@"

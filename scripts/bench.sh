#!/usr/bin/env bash
# Builds every benchmark (bench/*.cmake) into the build folder and runs each bench_* program
# found there, printing its table. Usage: scripts/bench.sh [build-folder] [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOV_BENCH=ON >/dev/null
targets=$(cmake --build "$dir" --target help | grep -oE '\bbench_[A-Za-z0-9_]+' | sort -u || true)
if [ -z "$targets" ]; then
  echo "No benchmarks found."
  exit 1
fi
# shellcheck disable=SC2086
cmake --build "$dir" -j "$(nproc)" --target $targets
status=0
for name in $targets; do
  exe=$(find "$dir" -type f -name "$name" -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)
  [ -n "$exe" ] || { echo "$name: not built"; status=1; continue; }
  work="$dir/benchwork/$name"
  mkdir -p "$work"
  echo "=== $name ==="
  (cd "$work" && "$exe" --benchmark_counters_tabular=true "$@") || status=1
  echo
done
exit $status

#!/usr/bin/env bash
# Builds every benchmark (bench/*.cmake) into the build folder and runs each bench_* program
# found there, printing its table, then a summary of the paired figures: each figure beside its
# baseline measured in the same run (counters ms, base_ms, ratio; see bench/Paired.h) and its
# goal. Usage: scripts/bench.sh [build-folder] [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOV_BENCH=ON >/dev/null
dir=$(cd "$dir" && pwd)  # the benchmarks run from their own folders
targets=$(cmake --build "$dir" --target help | grep -oE '\bbench_[A-Za-z0-9_]+' | sort -u || true)
if [ -z "$targets" ]; then
  echo "No benchmarks found."
  exit 1
fi
# shellcheck disable=SC2086
cmake --build "$dir" -j "${TOV_JOBS:-$(nproc)}" --target tov_assets $targets
failed=()
for name in $targets; do
  exe=$(find "$dir" -type f -name "$name" -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)
  [ -n "$exe" ] || { echo "$name: not built"; failed+=("$name (not built)"); continue; }
  work="$dir/benchwork/$name"
  mkdir -p "$work"
  rm -f "$work/results.json"
  ln -sfn "$dir/data" "$work/data"  # the atlas and the sounds, as beside the game
  echo "=== $name ==="
  # Google Benchmark programs take its options and write their figures for the summary; the
  # others (the chunk pass) are programs of their own that print their table. Each runs under a
  # virtual X server of its own, so the ones that need a window run on a machine without one.
  if ldd "$exe" | grep -q libbenchmark; then
    args=(--benchmark_counters_tabular=true --benchmark_out="$work/results.json" --benchmark_out_format=json "$@")
  else
    args=()
  fi
  rc=0
  (cd "$work" && TOV_DATA_DIR="$dir/data" bash "$root/tests/with-xvfb.sh" "$exe" "${args[@]}") || rc=$?
  [ "$rc" -eq 0 ] || { echo "$name: FAILED (exit code $rc)"; failed+=("$name (exit code $rc)"); }
  echo
done

echo "=== paired figures (medians of alternating runs) ==="
python3 - "$dir/benchwork" <<'EOF'
import glob, json, os, sys
rows = []
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*", "results.json"))):
    try:
        with open(path) as f:
            results = json.load(f).get("benchmarks", [])
    except (OSError, ValueError):
        continue
    for b in results:
        # The figure and its baseline: ms and base_ms (bench/Paired.h), or the transfer's own names.
        figure = b.get("ms", b.get("transfer_ms"))
        base = b.get("base_ms", b.get("raw_copy_ms"))
        if "ratio" not in b or figure is None or base is None:
            continue
        goals = []
        if "goal" in b:
            goals.append("ratio <= %.2f" % b["goal"])
        if "goal_ms" in b:
            goals.append("<= %.0f ms" % b["goal_ms"])
        goal = ", ".join(goals)
        rows.append((b["name"].split("/iterations:")[0], figure, base, b["ratio"], goal))
print("| figure | ms | baseline ms | ratio | goal |")
print("|---|---|---|---|---|")
for r in rows:
    print("| %s | %.2f | %.2f | %.2f | %s |" % r)
EOF
if [ "${#failed[@]}" -gt 0 ]; then
  echo
  echo "Benchmarks that failed: ${failed[*]}"
  exit 1
fi

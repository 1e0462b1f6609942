#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/fuzz_*.cpp) with clang's libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer into build-fuzz/, and runs each for the given number of
# minutes, at most TOV_FUZZ_JOBS (default 4) at once, and prints per target the executions, their
# rate on the wall clock and per second of processor time (what one core of its own would run). Each target starts from its seed corpus and
# regressions under tests/fuzz/; what it learns goes to build-fuzz/fuzz-corpus/<target>/, a
# crashing input to build-fuzz/fuzz-artifacts/<target>/ (copy it to tests/fuzz/regressions/
# <target>/ once the fault is mended, so the test command replays it from then on).
# Usage: scripts/fuzz.sh [minutes] [target...]   (targets: world_image entities spawn ...)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
shift || true
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60); print (s < 1 ? 1 : s) }')
jobs=${TOV_FUZZ_JOBS:-4}
build=$root/build-fuzz

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/fuzz_*.cpp; do
    t=$(basename "$f" .cpp)
    targets+=("${t#fuzz_}")
  done
fi

bash "$root/scripts/install-deps.sh"
# clang and its runtime (libFuzzer) are needed only here, so they are not in the common list.
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: clang libclang-rt-dev"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DTOV_FUZZ=ON -DTOV_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}" >"$build/fuzz-build.log" 2>&1 ||
  { tail -40 "$build/fuzz-build.log"; exit 1; }

rm -rf "$build/fuzz-logs"
mkdir -p "$build/fuzz-logs"
# The targets write the files they load into a scratch folder under TMPDIR: memory is quickest.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
run() {
  local t=$1
  local corpus=$build/fuzz-corpus/$t artifacts=$build/fuzz-artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  local inputs=("$corpus" "$root/tests/fuzz/corpus/$t")
  [ -d "$root/tests/fuzz/regressions/$t" ] && inputs+=("$root/tests/fuzz/regressions/$t")
  local status=0
  # The processor time the target used (user + system seconds), beside the wall clock: on a busy
  # machine it says how many inputs one core runs.
  local TIMEFORMAT='%U %S'
  { time ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=16384 -timeout=30 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" \
    >"$build/fuzz-logs/$t.log" 2>&1 || status=$?; } 2>"$build/fuzz-logs/$t.cpu"
  echo "$status" >"$build/fuzz-logs/$t.status"
}

echo "=== fuzzing ${#targets[@]} targets for $minutes min each, $jobs at once ==="
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$t" &
done
wait

failed=0
printf '%-16s %12s %10s %12s %8s  %s\n' target executions exec/s exec/cpu-s corpus result
for t in "${targets[@]}"; do
  log=$build/fuzz-logs/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  size=$(find "$build/fuzz-corpus/$t" -type f | wc -l)
  per_core=$(awk -v n="${runs:-0}" '{ c = $1 + $2; print (c > 0 ? int(n / c) : "?") }' "$build/fuzz-logs/$t.cpu")
  if [ "$(cat "$build/fuzz-logs/$t.status")" = 0 ]; then
    result=ok
  else
    result="FAULT (see $log and $build/fuzz-artifacts/$t/)"
    failed=1
  fi
  printf '%-16s %12s %10s %12s %8s  %s\n' "$t" "${runs:-?}" "${speed:-?}" "${per_core:-?}" "$size" "$result"
done
exit $failed

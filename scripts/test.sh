#!/usr/bin/env bash
# The whole test suite, headless: installs what is missing, builds, runs every test (unit, GL,
# end-to-end, LAN) under virtual X servers, then runs the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11

bash "$root/scripts/build.sh" "$root/build" || exit 1
status=0
(cd "$root/build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1

echo "=== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer ==="
bash "$root/scripts/build.sh" "$root/build-asan" -DTOV_SANITIZE=ON -DTOV_BENCH=OFF || exit 1
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L unit --timeout 600) || status=1
exit $status

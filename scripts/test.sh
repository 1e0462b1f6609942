#!/usr/bin/env bash
# The whole test suite, headless: checks that the libraries depend one way, installs what is
# missing, builds, runs every test (unit, GL, end-to-end, LAN) under virtual X servers, then runs
# the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11

status=0
echo "=== layer check ==="
bash "$root/scripts/check-layers.sh" || status=1

bash "$root/scripts/build.sh" "$root/build" || exit 1
(cd "$root/build" && ctest --output-on-failure -j "$jobs" -LE lan --timeout 600) || status=1

# --- LAN tests -------------------------------------------------------------------------------
# They send broadcasts and open the game's ports, so they run only inside a network namespace
# made for them (loopback and a veth pair, nothing reaching outside; needs root), deleted after.
echo "=== LAN tests inside their own network namespace ==="
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null; then
  (cd "$root/build" && bash "$root/tests/net/lan-netns.sh" ctest --output-on-failure -L lan --timeout 600) || status=1
else
  echo "skipped: creating a network namespace needs root and iproute2"
fi
# ----------------------------------------------------------------------------------------------

echo "=== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer ==="
bash "$root/scripts/build.sh" "$root/build-asan" -DTOV_SANITIZE=ON -DTOV_BENCH=OFF || exit 1
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -L unit --timeout 600) || status=1
exit $status

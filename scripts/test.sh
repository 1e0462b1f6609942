#!/usr/bin/env bash
# The whole test suite, headless: checks that the libraries depend one way, installs what is
# missing, builds, runs every test (unit, GL, end-to-end, LAN) under virtual X servers, then runs
# the unit tests (fuzz replays included) and the end-to-end walks again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TOV_JOBS:-$(nproc)}  # TOV_JOBS: fewer parallel jobs on a shared machine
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

echo "=== unit tests and end-to-end walks under AddressSanitizer and UndefinedBehaviorSanitizer ==="
bash "$root/scripts/build.sh" "$root/build-asan" -DTOV_SANITIZE=ON -DTOV_BENCH=OFF || exit 1
# Any memory fault, undefined behaviour or leak ends the program with an error and a report (the
# walks fail on a report even in a game they end by force). Leaks of the system libraries that
# every run shows are suppressed (tests/lsan.supp). The Mesa driver is kept loaded in the game
# until the leak check, so its allocations stay reachable instead of showing as leaks of an
# unloaded module; a preload ahead of the sanitizer runtime needs the link-order check off.
export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for d in /usr/lib/*/dri /usr/lib/dri; do
  if [ -f "$d/swrast_dri.so" ]; then export TOV_GAME_PRELOAD=$d/swrast_dri.so; break; fi
done
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs" -L unit --timeout 600) || status=1
# The sanitized game is several times slower: half the parallel walks of the plain run.
(cd "$root/build-asan" && ctest --output-on-failure -j "$(( jobs > 3 ? jobs / 2 : 3 ))" -L e2e -LE lan --timeout 900) || status=1
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null; then
  (cd "$root/build-asan" && bash "$root/tests/net/lan-netns.sh" ctest --output-on-failure -L lan --timeout 900) || status=1
fi
exit $status

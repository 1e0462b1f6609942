#!/usr/bin/env bash
# Runs one command under a virtual X server of its own, so GL tests can run side by side.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$fifo" >/dev/null 2>&1 &
xpid=$!
read -r -t 20 num < "$fifo"
rm -f "$fifo"
if [ -z "${num:-}" ]; then
  echo "virtual X server did not start" >&2
  kill "$xpid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$num" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
"$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc

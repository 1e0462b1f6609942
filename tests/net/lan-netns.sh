#!/usr/bin/env bash
# Runs a command inside a private network namespace made for it (as root): loopback plus a
# veth pair t0/t1 whose both ends stay inside, t0 at 10.77.0.1/24 with a default route so the
# limited broadcast has a way out. Nothing inside can reach any network outside. The namespace
# is deleted when the command ends. The LAN tests refuse to run anywhere else.
# The machine has a second address on the subnet, 10.77.0.2, and the kernel is told to prefer
# it as the source of connections to 10.77.0.1: the address the game reports (and advertises)
# stays 10.77.0.1, so a connection whose source is left to the kernel comes from the other one,
# as on a machine with two interfaces on the LAN.
#   usage: lan-netns.sh COMMAND [ARGS...]
set -euo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
name="tovlan-$$"
outer=$(readlink /proc/self/ns/net)
cleanup() { ip netns del "$name" 2>/dev/null || true; }
trap cleanup EXIT
ip netns add "$name"
in_ns() { ip netns exec "$name" "$@"; }
in_ns ip link set lo up
in_ns ip link add t0 type veth peer name t1
in_ns ip addr add 10.77.0.1/24 brd + dev t0
in_ns ip link set t1 up
in_ns ip link set t0 up
in_ns ip route add default dev t0
in_ns ip addr add 10.77.0.2/24 brd + dev t0
in_ns ip route replace local 10.77.0.1 dev t0 table local proto kernel scope host src 10.77.0.2
set +e
in_ns env TOV_LAN_NETNS="$name" TOV_LAN_OUTER_NS="$outer" "$@"
status=$?
set -e
exit $status

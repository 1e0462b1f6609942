#!/usr/bin/env bash
# Installs everything the game needs to build, run and be tested, from Debian's packages.
# The one install list: both README commands call this script.
set -euo pipefail

PACKAGES=(
  cmake make g++ pkg-config
  # SDL 1.2 API on the maintained SDL2 backend; must come before the mixer so apt picks it.
  libsdl1.2-compat-dev libsdl-mixer1.2-dev
  libglew-dev libglu1-mesa-dev
  libpoco-dev zlib1g-dev libstb-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # headless running and end-to-end tests
  xvfb xauth xdotool x11-apps x11-utils imagemagick mesa-utils libgl1-mesa-dri
  gzip iproute2 procps python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

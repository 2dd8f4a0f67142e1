#!/usr/bin/env bash
# Installs the Debian packages KAVRO needs to build, test and run; packages that
# are already installed are skipped. Every package is named here once.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake ninja-build g++ pkg-config ccache
  # JUCE and what it builds against
  juce-modules-source
  libasound2-dev libjack-jackd2-dev
  libfreetype-dev libfontconfig1-dev fonts-dejavu-core
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
  libgl-dev libglu1-mesa-dev
  libpng-dev libjpeg-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  # network tempo sync
  ableton-link-dev libasio-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # running without a sound card or a display
  jackd2 xvfb xauth x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

echo "setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
# jackd2 asks about real-time priority; the default answer is fine.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
echo "setup: done"

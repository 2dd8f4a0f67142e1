# Shared by run.sh and test.sh: where things are and how a build is configured.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${KAVRO_JOBS:-$(nproc)}"

# The compiler cache lives outside the clone so a fresh clone on the same
# machine reuses the objects of the last build. JUCE uses __TIME__, hence the
# sloppiness; paths are made relative to the clone so two clones share objects.
export CCACHE_DIR="${KAVRO_CCACHE_DIR:-${HOME}/.cache/kavro-ccache}"
export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=20G
export CCACHE_COMPILERCHECK=content

# configure_and_build <build dir> <cmake args...>
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" --parallel "$JOBS"
}

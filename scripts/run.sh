#!/usr/bin/env bash
# Installs what is missing, builds the Release instrument and starts it.
# Without a display a virtual one is started; without a sound card a JACK
# dummy server stands in, so the engine runs in real time all the same.
set -euo pipefail
source "$(dirname "$0")/common.sh"

bash "$ROOT/scripts/setup.sh"
mkdir -p "$ROOT/build"
configure_and_build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DKAVRO_TESTS=OFF -DKAVRO_BENCHMARKS=OFF

app="$ROOT/build/release/KAVRO_artefacts/Release/Standalone/KAVRO"
helpers=()
cleanup() {
  for pid in "${helpers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap "exit 130" INT TERM

if [ -z "${DISPLAY:-}" ]; then
  display=":$(( 90 + RANDOM % 100 ))"
  echo "run: no display is set; starting a virtual display (Xvfb $display)"
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  helpers+=($!)
  export DISPLAY="$display"
  sleep 1
fi

if ! ls /dev/snd/pcm* >/dev/null 2>&1 && ! JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1; then
  echo "run: no sound card found; starting a JACK dummy server (jackd -d dummy)"
  jackd --no-realtime -d dummy -r 48000 -p 512 >"$ROOT/build/jackd.log" 2>&1 &
  helpers+=($!)
  sleep 1
  if ! kill -0 "${helpers[-1]}" 2>/dev/null; then
    echo "run: the JACK dummy server did not start (see build/jackd.log); the instrument will have no audio device"
  fi
fi

echo "run: starting $app"
"$app" "$@"

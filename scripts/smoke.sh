#!/usr/bin/env bash
# Starts the stand-alone instrument under a private virtual display and a JACK
# dummy server, checks that its window is shown and that it keeps running, then
# asks it to quit (SIGINT, as from a terminal) and checks that it stops cleanly.
set -uo pipefail

app="$1"
work="$(mktemp -d)"
pids=()
cleanup() {
  # Stop gently first: a JACK server killed hard leaves its entry in the shared
  # registry, and after a few of those no server will start on this machine.
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for _ in $(seq 50); do
    alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ "$alive" = 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "smoke: FAILED: $*"
  [ -f "$work/app.out" ] && { echo "--- app output"; tail -50 "$work/app.out"; }
  [ -f "$work/logs/KAVRO.log" ] && { echo "--- session log"; cat "$work/logs/KAVRO.log"; }
  exit 1
}

# A display number nobody uses.
for n in $(seq 120 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.out" 2>&1 &
pids+=($!)

server="kavro-smoke-$$"
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.out" 2>&1 &
jack_pid=$!
pids+=($jack_pid)

for _ in $(seq 50); do
  DISPLAY="$display" xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY="$display" xwininfo -root >/dev/null 2>&1 || fail "the virtual display did not start"
for _ in $(seq 50); do
  JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$server" jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
kill -0 "$jack_pid" 2>/dev/null || { cat "$work/jackd.out"; fail "the JACK dummy server did not start"; }

mkdir -p "$work/home" "$work/logs"
HOME="$work/home" DISPLAY="$display" JACK_DEFAULT_SERVER="$server" KAVRO_LOG_DIR="$work/logs" \
  KAVRO_NO_LOG= "$app" >"$work/app.out" 2>&1 &
app_pid=$!
pids+=($app_pid)

shown=0
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || fail "the instrument exited during start-up"
  # The window's name is set as UTF-8, which "xwininfo -name" does not match: find
  # it in the tree and ask by id.
  win="$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | awk '/"KAVRO":/ {print $1; exit}')"
  if [ -n "$win" ] && DISPLAY="$display" xwininfo -id "$win" 2>/dev/null | grep -q "Map State: IsViewable"; then
    shown=1
    break
  fi
  sleep 0.1
done
[ "$shown" = 1 ] || fail "no KAVRO window was shown within 30 seconds"
echo "smoke: window shown"

sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the instrument stopped on its own after showing its window"
echo "smoke: still running after 3 seconds"

kill -INT "$app_pid"
for _ in $(seq 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the instrument did not quit within 30 seconds of being asked"
wait "$app_pid"
status=$?
[ "$status" = 0 ] || fail "the instrument quit with status $status"

grep -q "quit      clean" "$work/logs/KAVRO.log" 2>/dev/null || fail "the session log has no clean quit"
echo "smoke: quit cleanly"
echo "1 passed, 0 failed"

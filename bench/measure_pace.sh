#!/usr/bin/env bash
# What watching the saver costs, and how calm and how paced it is, at the default pace:
#   bench/measure_pace.sh [BUILD_DIR] [SECONDS]       (default build/ and 20 s a run)
# Prints one line per measurement:
# - cores: saverhost's user+system CPU over wall time (/usr/bin/time -f '%U %S %e'), headless and
#   on an Xvfb server of its own (no GPU), with the X server's own CPU beside it; for OrrenKorve in
#   `save` at 1920x1080 and `config` at 800x600, and for the draw-nothing TestModule on screen;
#   on screen both through the window surface (the default) and through SDL's renderer
#   (SAVERHOST_PRESENT=renderer), and into a window given by --window-id.
# - sweep: seconds a picture takes to cross the window at 640x480, 1920x1080 and 3840x2160,
#   from --stats (seconds x pixels of the window / pixels drawn).
# - calm: frames recorded 100 ms apart at 1920x1080, the share of pixels that differ between
#   neighbours (bench_frame_calm).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-20}
host=$build/saverhost
korve=$build/OrrenKorve.so
nothing=$build/TestModule.so
scratch=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"' EXIT

# Clock ticks of user+system time of a process so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

start_xvfb() {
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 number <&"$fd" || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$number
}

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  unset DISPLAY
}

# measure LABEL ARGS...: saverhost's cores (and the X server's, when there is one).
measure() {
  local label=$1
  shift
  local before=0
  [ -n "$xvfb_pid" ] && before=$(ticks "$xvfb_pid")
  /usr/bin/time -o "$scratch/time" -f '%U %S %e' "$host" "$@" --settings "$scratch/s" \
    --duration "$seconds" >/dev/null 2>&1
  local times
  times=$(tail -n 1 "$scratch/time")
  local line
  line=$(awk -v t="$times" 'BEGIN { split(t, a, " "); printf "%.4f cores (user %.2f s, system %.2f s, %.1f s)", (a[1] + a[2]) / a[3], a[1], a[2], a[3] }')
  if [ -n "$xvfb_pid" ]; then
    local after
    after=$(ticks "$xvfb_pid")
    line="$line; Xvfb $(awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.4f cores", d / hz / s }')"
  fi
  echo "cores  $label: $line"
}

measure "save --headless 1920x1080" save --headless --size 1920x1080 "$korve"
measure "config --headless 800x600" config --headless --size 800x600 "$korve"

start_xvfb 1920x1080x24
measure "save --fullscreen, window surface" save --fullscreen "$korve"
SAVERHOST_PRESENT=renderer measure "save --fullscreen, SDL renderer" save --fullscreen "$korve"
measure "draw-nothing add-on --fullscreen" save --fullscreen "$nothing"
SAVERHOST_PRESENT=renderer measure "draw-nothing add-on --fullscreen, SDL renderer" save --fullscreen "$nothing"
measure "config 800x600 on screen" config --size 800x600 "$korve"
if command -v xdotool >/dev/null; then
  # A window of someone else's, as a screen-saver daemon makes one: the draw-nothing add-on's.
  "$host" save --no-exit-on-input --size 1920x1080 --settings "$scratch/t" --duration $((seconds + 10)) \
    "$nothing" >/dev/null 2>&1 &
  owner=$!
  window=
  for _ in $(seq 50); do
    window=$(xdotool search --onlyvisible --pid "$owner" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -n "$window" ]; then
    measure "save --window-id (1920x1080), window surface" save --window-id "$window" "$korve"
    SAVERHOST_PRESENT=renderer measure "save --window-id (1920x1080), SDL software renderer" \
      save --window-id "$window" "$korve"
  fi
  kill "$owner" 2>/dev/null || true
  wait "$owner" 2>/dev/null || true
fi
stop_xvfb

for size in 640x480 1920x1080 3840x2160; do
  w=${size%x*} h=${size#*x}
  stats=$("$host" save --headless --size "$size" --duration "$seconds" --stats --settings "$scratch/s" "$korve")
  awk -v s="$stats" -v px=$((w * h)) -v size="$size" 'BEGIN {
    match(s, /"seconds":[0-9.]+/); t = substr(s, RSTART + 10, RLENGTH - 10)
    match(s, /"pixels_drawn":[0-9]+/); d = substr(s, RSTART + 15, RLENGTH - 15)
    printf "sweep  %s: %.2f s a picture (%d pixels in %.1f s)\n", size, t * px / d, d, t }'
done

mkdir -p "$scratch/frames"
"$host" save --headless --size 1920x1080 --duration 6 --record "$scratch/frames" \
  --record-interval 100 --settings "$scratch/s" "$korve"
echo "calm   1920x1080, frames 100 ms apart: $("$build/bench/bench_frame_calm" "$scratch/frames")"

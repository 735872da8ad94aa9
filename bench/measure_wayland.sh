#!/usr/bin/env bash
# What the native Wayland backend costs and does, on a sway 1.7 headless of its own (software
# rendering) with two outputs, 1920x1080 and 1280x720:
#   bench/measure_wayland.sh [BUILD_DIR] [SECONDS] [RUNS]     (default build/, 20 s, 3 runs)
# Prints one line per measurement:
# - cover: after one sweep of `save --all-monitors` (--pace 1), the desktop pixels left on each
#   output (grim) and the saver's nodes in sway's window tree (both should be 0).
# - cores: saverhost's user+system CPU over SECONDS of wall time, after its first 2 s, from
#   /proc, with the server's own beside it (sway, Xvfb): OrrenKorve at the default pace on the
#   1920x1080 output, RUNS times alternating with the same run headless and on Xvfb (X11),
#   every run painting the same pictures (time() fixed for it, so its seed is); and the
#   draw-nothing TestModule. On a machine shared with other work the figures move by a fifth.
# - key: from a key (wtype) to the end of every saver of `save --all-monitors`, RUNS times; the
#   exit status and whether the settings were written.
# - pace 0: pixels drawn a second at 1920x1080 with --pace 0, on Wayland and on X11.
# As root, sway runs as the user saverhost-test (it refuses root), made when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-20}
runs=${3:-3}
host=$build/saverhost
korve=$build/OrrenKorve.so
nothing=$build/TestModule.so
for tool in sway swaymsg grim wtype convert Xvfb; do
  command -v "$tool" >/dev/null || { echo "measure_wayland: $tool is not installed" >&2; exit 1; }
done

scratch=$(mktemp -d)
sway_pid=
xvfb_pid=
cleanup() {
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

. bench/sway_headless.sh
start_sway "$scratch" 1920x1080 1280x720
ipc=$sway_ipc
wayland=(env -u SAVERHOST_DISPLAY "${sway_env[@]}")
swaymsg -s "$ipc" -t get_outputs >/dev/null
sway=$sway_pid

desktop_pixels() {
  convert "$1" -format %c histogram:info:- | awk '/#FF00FF|#3F3F3F/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}

# --- cover -----------------------------------------------------------------------------------
"${wayland[@]}" "$host" save --all-monitors --pace 1 --settings "$scratch/s" "$korve" &
saver=$!
sleep 1.6
for output in HEADLESS-1 HEADLESS-2; do
  "${wayland[@]}" grim -o "$output" "$scratch/$output.png"
  size=$(identify -format %wx%h "$scratch/$output.png")
  echo "cover  $output ($size) after one sweep: $(desktop_pixels "$scratch/$output.png") desktop pixels"
done
echo "cover  saver nodes in sway's tree: $(swaymsg -s "$ipc" -t get_tree | grep -c '"saverhost"' || true)"
kill -TERM "$saver"
wait "$saver" || true

# --- cores -----------------------------------------------------------------------------------
# The add-on seeds its pictures with time(): fixed, every run paints the same pictures, so that
# runs differ only in where they show them.
cat >"$scratch/fixed_time.c" <<'EOF'
#include <time.h>
time_t time(time_t* t) { if (t) *t = 1000000000; return 1000000000; }
EOF
cc -shared -fPIC -O2 -o "$scratch/fixed_time.so" "$scratch/fixed_time.c"

# measure LABEL SERVER_PID ENV... -- ARGS...: one run's cores after its first 2 s (loading and
# the first frames), over SECONDS, with the server's beside them.
measure() {
  local label=$1 server=$2
  shift 2
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  env "${envs[@]}" LD_PRELOAD="$scratch/fixed_time.so" "$host" "$@" --settings "$scratch/s" \
    --duration $((seconds + 5)) >/dev/null 2>&1 &
  local pid=$!
  sleep 2
  local before after server_before=0 server_after=0
  before=$(ticks "$pid")
  [ -n "$server" ] && server_before=$(ticks "$server")
  sleep "$seconds"
  after=$(ticks "$pid")
  [ -n "$server" ] && server_after=$(ticks "$server")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  local line
  line=$(awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.4f cores", d / hz / s }')
  if [ -n "$server" ]; then
    line="$line; server $(awk -v d=$((server_after - server_before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.4f cores", d / hz / s }')"
  fi
  echo "cores  $label: $line"
}

wenv=("${sway_env[@]}")
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 10 number <&"$fd" || { echo "Xvfb did not start" >&2; exit 1; }
xenv=(-u WAYLAND_DISPLAY DISPLAY=:"$number")
for run in $(seq "$runs"); do
  measure "run $run wayland 1920x1080 (sway beside)" "$sway" "${wenv[@]}" -- save --monitor 0 "$korve"
  measure "run $run headless 1920x1080" "" -u DISPLAY -u WAYLAND_DISPLAY -- save --headless --size 1920x1080 "$korve"
  measure "run $run x11 1920x1080 (Xvfb beside)" "$xvfb_pid" "${xenv[@]}" -- save --fullscreen "$korve"
done
measure "TestModule wayland 1920x1080 (sway beside)" "$sway" "${wenv[@]}" -- save --monitor 0 "$nothing"
measure "TestModule headless 1920x1080" "" -u DISPLAY -u WAYLAND_DISPLAY -- save --headless --size 1920x1080 "$nothing"
measure "TestModule x11 1920x1080 (Xvfb beside)" "$xvfb_pid" "${xenv[@]}" -- save --fullscreen "$nothing"

# --- key -------------------------------------------------------------------------------------
for run in $(seq "$runs"); do
  rm -f "$scratch/k"
  "${wayland[@]}" "$host" save --all-monitors --settings "$scratch/k" "$korve" &
  saver=$!
  sleep 1
  # wtype waits 500 ms for its keyboard to be set up, then types and ends.
  "${wayland[@]}" wtype -s 500 -k a
  typed=$(date +%s%N)
  status=0
  wait "$saver" || status=$?
  ended=$(date +%s%N)
  written=no
  [ -f "$scratch/k" ] && written=yes
  echo "key    run $run: every saver ended $(((ended - typed) / 1000000)) ms after the key, status $status, settings written: $written"
done

# --- pace 0 ----------------------------------------------------------------------------------
w=$(env "${wenv[@]}" "$host" save --monitor 0 --pace 0 --duration 10 --stats --settings "$scratch/s" "$korve" | tail -n 1)
x=$(env "${xenv[@]}" "$host" save --fullscreen --pace 0 --duration 10 --stats --settings "$scratch/s" "$korve" | tail -n 1)
awk -v w="$w" -v x="$x" 'function r(s,  t, d) {
    match(s, /"seconds":[0-9.]+/); t = substr(s, RSTART + 10, RLENGTH - 10)
    match(s, /"pixels_drawn":[0-9]+/); d = substr(s, RSTART + 15, RLENGTH - 15)
    return d / t / 1e6 }
  BEGIN { printf "pace 0 1920x1080: wayland %.1f Mpixels/s, x11 %.1f Mpixels/s (wayland / x11 %.2f)\n", r(w), r(x), r(w) / r(x) }'

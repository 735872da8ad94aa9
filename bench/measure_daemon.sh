#!/usr/bin/env bash
# What `saverhost daemon` costs and how fast it answers, on a sway 1.7 headless of its own
# (software rendering) with two outputs, 1920x1080 and 1280x720:
#   bench/measure_daemon.sh [BUILD_DIR] [SECONDS] [RUNS]     (default build/, 60 s, 3 runs)
# Prints one line per measurement:
# - wakes: the daemon's context switches (perf stat -e context-switches) over SECONDS of typing
#   (wtype, a key every 100 ms) and over SECONDS idle before its timeout; an event-driven daemon
#   has none between events (sway tells of idle and back only, not of every key).
# - rss: the daemon's resident memory, waiting and while the saver runs.
# - cover: from the end of the timeout (the last key + timeout) to both outputs covered, grim
#   grabbing a corner of each in turn (a look takes a few milliseconds: the figure is a bound),
#   RUNS times.
# - key: from a key (wtype) to the desktop back on both outputs, looked at the same way.
# As root, sway runs as the user saverhost-test (it refuses root), made when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
seconds=${2:-60}
runs=${3:-3}
host=$build/saverhost
korve=$build/OrrenKorve.so
for tool in sway swaymsg grim wtype convert perf; do
  command -v "$tool" >/dev/null || { echo "measure_daemon: $tool is not installed" >&2; exit 1; }
done

scratch=$(mktemp -d)
sway_pid=
daemon_pid=
cleanup() {
  [ -n "$daemon_pid" ] && kill "$daemon_pid" 2>/dev/null
  [ -n "$sway_pid" ] && kill "$sway_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

. bench/sway_headless.sh
start_sway "$scratch" 1920x1080 1280x720
runtime=$scratch/runtime
socket=$(basename "$(ls "$runtime"/wayland-? | head -n 1)")
wayland=(env -u DISPLAY -u SAVERHOST_DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
  XDG_CONFIG_HOME="$scratch/config")
mkdir -p "$scratch/config/saverhost"

now() { date +%s.%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", (b - a) * 1000 }'; }
desktop_pixels() {
  convert "$1" -format %c histogram:info:- | awk '/#FF00FF|#3F3F3F/ { sub(":", "", $1); n += $1 } END { print n + 0 }'
}
# covered / uncovered: both outputs without / with desktop pixels, in a 16x16 corner of each
# (the bottom right, the farthest from where a saver starts drawing), so that a look takes a few
# milliseconds.
corners=("1904,1064 16x16" "3184,704 16x16")
both() {
  local want=$1 corner n
  for corner in "${corners[@]}"; do
    "${wayland[@]}" grim -g "$corner" "$scratch/grab.png" 2>/dev/null || return 1
    n=$(desktop_pixels "$scratch/grab.png")
    if [ "$want" = covered ]; then [ "$n" = 0 ] || return 1; else [ "$n" != 0 ] || return 1; fi
  done
}
rss() { awk '/VmRSS/ { print $2 " kB" }' "/proc/$1/status"; }
# perf says "<not counted>" of a task that never ran in the time: no switch at all.
switches() {
  perf stat -x, -e context-switches -p "$daemon_pid" -- sleep "$seconds" 2>&1 >/dev/null |
    awk -F, '/context-switches/ { print ($1 == "<not counted>" ? 0 : $1) }'
}
start_daemon() {
  printf 'addon = %s\n%s' "$korve" "$1" >"$scratch/config/saverhost/saverhost.conf"
  "${wayland[@]}" "$host" daemon 2>>"$scratch/daemon.log" &
  daemon_pid=$!
  for _ in $(seq 100); do
    "${wayland[@]}" "$host" status >/dev/null 2>&1 && return
    sleep 0.1
  done
  echo "the daemon did not start" >&2
  exit 1
}
stop_daemon() {
  kill -TERM "$daemon_pid"
  wait "$daemon_pid" || true
  daemon_pid=
}

# --- wakes, rss --------------------------------------------------------------------------------
start_daemon "timeout = 1h
"
echo "rss    waiting: $(rss "$daemon_pid")"
( end=$(( $(date +%s) + seconds + 2 ))
  while [ "$(date +%s)" -lt "$end" ]; do "${wayland[@]}" wtype -d 100 "typing along "; done ) &
typist=$!
sleep 1
# Each wtype is a virtual keyboard of its own: the seat's capabilities change as it comes and
# goes, which every client of the seat hears of (twice a run of wtype, about 1.3 s each).
echo "wakes  over ${seconds}s of typing: $(switches) context switches"
wait "$typist" || true
echo "wakes  over ${seconds}s idle: $(switches) context switches"
"${wayland[@]}" "$host" activate
sleep 2
echo "rss    the saver running: $(rss "$daemon_pid") (the savers are processes of their own)"
stop_daemon

# --- cover, key --------------------------------------------------------------------------------
start_daemon "timeout = 2s
"
for run in $(seq "$runs"); do
  # A key, then the timeout's count starts.
  "${wayland[@]}" wtype -k a
  last=$(now)
  until both covered; do :; done
  covered=$(now)
  echo "cover  run $run: $(( $(ms "$last" "$covered") - 2000 )) ms after the timeout ran out"
  sleep 2
  # wtype sets its keyboard up first (-s 500), then sends the key.
  "${wayland[@]}" wtype -s 500 -k a &
  typist=$!
  typed=$(awk -v t="$(now)" 'BEGIN { printf "%.3f", t + 0.5 }')
  until both uncovered; do :; done
  back=$(now)
  wait "$typist"
  echo "key    run $run: desktop back $(ms "$typed" "$back") ms after the key"
done
stop_daemon
if [ -s "$scratch/daemon.log" ]; then
  echo "daemon's log:"
  cat "$scratch/daemon.log"
fi

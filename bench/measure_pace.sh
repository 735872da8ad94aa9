#!/usr/bin/env bash
# What watching the saver costs, and how calm and how paced it is, at the default pace:
#   bench/measure_pace.sh [BUILD_DIR] [SECONDS]       (default build/ and 30 s a run)
# RUNS=N repeats each cores measurement N times and gives the median and the range (the machine's
# other work shows in single runs); PARTS="cores sweep calm" (the default) chooses what to measure.
# Prints one line per measurement:
# - cores: saverhost's CPU time (all its threads) over wall time, and its context switches a
#   second (voluntary and involuntary: every time a thread of it left the CPU), from
#   `perf stat -e context-switches,task-clock`, or from /usr/bin/time's rusage where perf cannot
#   count; headless and on an Xvfb server of its own (no GPU), with the X server's own CPU beside
#   it; for OrrenKorve in `save` at 1920x1080 and `config` at 800x600, and for the draw-nothing
#   TestModule on screen; on screen both through the window surface (the default) and through
#   SDL's renderer (SAVERHOST_PRESENT=renderer), and into a window given by --window-id.
#   The goals at the default pace: headless `save` at most 0.015 cores and 100 switches a second,
#   `save --fullscreen` through the window surface at most 0.03 cores.
# - sweep: seconds a picture takes to cross the window at 640x480, 1920x1080 and 3840x2160,
#   from --stats (seconds x pixels of the window / pixels drawn).
# - calm: frames recorded 100 ms apart at 1920x1080, the share of pixels that differ between
#   neighbours (bench_frame_calm).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-30}
runs=${RUNS:-1}
parts=${PARTS:-cores sweep calm}
host=$build/saverhost
korve=$build/OrrenKorve.so
nothing=$build/TestModule.so
scratch=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"' EXIT

# Clock ticks of user+system time of a process so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# perf's software counters where the kernel lets this user read them.
perf=
if command -v perf >/dev/null \
  && perf stat -x, -o /dev/null -e context-switches,task-clock true >/dev/null 2>&1; then
  perf=perf
fi

wants() { [[ " $parts " == *" $1 "* ]]; }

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

# count ARGS...: runs saverhost once; prints "cores switches-a-second user system wall".
count() {
  if [ -n "$perf" ]; then
    /usr/bin/time -o "$scratch/time" -f '%U %S %e' perf stat -x, -o "$scratch/perf" \
      -e context-switches,task-clock -- "$host" "$@" >/dev/null 2>&1
    awk -F, -v t="$(tail -n 1 "$scratch/time")" '
      $3 == "context-switches" { switches = $1 }
      $3 == "task-clock" { cpu = $1 / 1000 }
      END { split(t, a, " "); printf "%.4f %.1f %.2f %.2f %.1f\n", cpu / a[3], switches / a[3], a[1], a[2], a[3] }' \
      "$scratch/perf"
  else
    /usr/bin/time -o "$scratch/time" -f '%U %S %e %w %c' "$host" "$@" >/dev/null 2>&1
    awk '{ printf "%.4f %.1f %.2f %.2f %.1f\n", ($1 + $2) / $3, ($4 + $5) / $3, $1, $2, $3 }' \
      <(tail -n 1 "$scratch/time")
  fi
}

# measure LABEL ARGS...: saverhost's cores and context switches (and the X server's cores, when
# there is one), RUNS times.
measure() {
  local label=$1
  shift
  local before=0
  [ -n "$xvfb_pid" ] && before=$(ticks "$xvfb_pid")
  : >"$scratch/runs"
  for _ in $(seq "$runs"); do
    count "$@" --settings "$scratch/s" --duration "$seconds" >>"$scratch/runs"
  done
  local line
  line=$(sort -n -k 1 "$scratch/runs" | awk '
    { cores[NR] = $1 }
    END { printf "%.4f cores", cores[int((NR + 1) / 2)]
      if (NR > 1) printf " (%.4f to %.4f)", cores[1], cores[NR] }')
  line="$line, $(sort -n -k 2 "$scratch/runs" | awk '
    { switches[NR] = $2; user += $3; sys += $4; wall += $5 }
    END { printf "%.0f switches/s", switches[int((NR + 1) / 2)]
      if (NR > 1) printf " (%.0f to %.0f)", switches[1], switches[NR]
      printf " (user %.2f s, system %.2f s, %.1f s a run)", user / NR, sys / NR, wall / NR }')"
  if [ -n "$xvfb_pid" ]; then
    local after
    after=$(ticks "$xvfb_pid")
    line="$line; Xvfb $(awk -v d=$((after - before)) -v hz="$hz" -v s="$((seconds * runs))" 'BEGIN { printf "%.4f cores", d / hz / s }')"
  fi
  echo "cores  $label: $line"
}

if wants cores; then
  [ -n "$perf" ] || echo "(perf cannot count here: the context switches are rusage's)"
  measure "save --headless 1920x1080" save --headless --size 1920x1080 "$korve"
  measure "config --headless 800x600" config --headless --size 800x600 "$korve"

  start_xvfb 1920x1080x24
  measure "save --fullscreen, window surface" save --fullscreen "$korve"
  SAVERHOST_PRESENT=renderer measure "save --fullscreen, SDL renderer" save --fullscreen "$korve"
  measure "draw-nothing add-on --fullscreen" save --fullscreen "$nothing"
  SAVERHOST_PRESENT=renderer measure "draw-nothing add-on --fullscreen, SDL renderer" \
    save --fullscreen "$nothing"
  measure "config 800x600 on screen" config --size 800x600 "$korve"
  if command -v xdotool >/dev/null; then
    # A window of someone else's, as a screen-saver daemon makes one: the draw-nothing add-on's.
    "$host" save --no-exit-on-input --size 1920x1080 --settings "$scratch/t" \
      --duration $((2 * runs * (seconds + 5) + 10)) "$nothing" >/dev/null 2>&1 &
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
fi

if wants sweep; then
  for size in 640x480 1920x1080 3840x2160; do
    w=${size%x*} h=${size#*x}
    stats=$("$host" save --headless --size "$size" --duration "$seconds" --stats --settings "$scratch/s" "$korve")
    awk -v s="$stats" -v px=$((w * h)) -v size="$size" 'BEGIN {
      match(s, /"seconds":[0-9.]+/); t = substr(s, RSTART + 10, RLENGTH - 10)
      match(s, /"pixels_drawn":[0-9]+/); d = substr(s, RSTART + 15, RLENGTH - 15)
      printf "sweep  %s: %.2f s a picture (%d pixels in %.1f s)\n", size, t * px / d, d, t }'
  done
fi

if wants calm; then
  mkdir -p "$scratch/frames"
  "$host" save --headless --size 1920x1080 --duration 6 --record "$scratch/frames" \
    --record-interval 100 --settings "$scratch/s" "$korve"
  echo "calm   1920x1080, frames 100 ms apart: $("$build/bench/bench_frame_calm" "$scratch/frames")"
fi

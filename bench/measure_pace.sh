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
#   TestModule on screen, in a window of its own and in one given by --window-id.
#   The goals at the default pace: headless `save` at most 0.015 cores and 100 switches a second,
#   `save --fullscreen` at most 0.03 cores.
# - sweep: seconds a picture takes to cross the window at 640x480, 1920x1080 and 3840x2160,
#   from --stats (seconds x pixels of the window / pixels drawn).
# - calm: frames recorded 100 ms apart at 1920x1080, the share of pixels that differ between
#   neighbours (bench_frame_calm).
# - limit: saverhost against bench_julia_limit (the bare loop: the same kernel, one atomic lock
#   and unlock a pixel, the same pace), both running at the same time on the same pictures (time()
#   pinned), at each of SIZES (default "1920x1080 3840x2160"): headless, on an Xvfb of that size
#   (the client, and the client with Xvfb's CPU) and on a headless sway with one output of that
#   size (the client, and the client with sway's), each RUNS times: the ratio's median and range,
#   each side's cores and context switches a second, saverhost's peak memory and the shared
#   libraries it maps; then --pace 0 headless, nanoseconds a pixel of each. As root, sway runs as
#   the user saverhost-test (it refuses root), made when missing. LIMIT_FLAGS are given to the
#   limit (--huge-pages: its framebuffer on huge pages, as saverhost's are).
# - startup: CPU milliseconds of `save --headless --duration 0.05`, RUNS times (median, range).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-30}
runs=${RUNS:-1}
parts=${PARTS:-cores sweep calm limit startup}
sizes=${SIZES:-1920x1080 3840x2160}
limit=$build/bench/bench_julia_limit
read -r -a limit_flags <<<"${LIMIT_FLAGS:-}"
host=$build/saverhost
korve=$build/OrrenKorve.so
nothing=$build/TestModule.so
scratch=$(mktemp -d)
xvfb_pid=
sway_pid=
. bench/sway_headless.sh
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; [ -n "$sway_pid" ] && stop_sway; rm -rf "$scratch"' EXIT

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
  measure "save --fullscreen" save --fullscreen "$korve"
  measure "draw-nothing add-on --fullscreen" save --fullscreen "$nothing"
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
      measure "save --window-id (1920x1080)" save --window-id "$window" "$korve"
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

# run_counted NAME CMD...: runs CMD in the background, its pid in $scratch/NAME.pid, its cores,
# context switches and peak memory in $scratch/NAME.{perf,time}; read them with counted NAME.
run_counted() {
  local name=$1
  shift
  local inner=(/usr/bin/time -o "$scratch/$name.time" -f '%U %S %e %M %w %c'
    sh -c 'echo $$ >"$0"; exec "$@"' "$scratch/$name.pid" "$@")
  rm -f "$scratch/$name.pid"
  if [ -n "$perf" ]; then
    perf stat -x, -o "$scratch/$name.perf" -e context-switches,task-clock -- "${inner[@]}" \
      >"$scratch/$name.out" 2>/dev/null &
  else
    "${inner[@]}" >"$scratch/$name.out" 2>/dev/null &
  fi
}

# counted NAME: "cores switches-a-second peak-MB" of a finished run_counted.
counted() {
  local t
  t=$(tail -n 1 "$scratch/$1.time")
  if [ -n "$perf" ]; then
    awk -F, -v t="$t" '
      $3 == "context-switches" { switches = $1 }
      $3 == "task-clock" { cpu = $1 / 1000 }
      END { split(t, a, " "); printf "%.4f %.1f %.1f\n", cpu / a[3], switches / a[3], a[4] / 1024 }' \
      "$scratch/$1.perf"
  else
    awk '{ printf "%.4f %.1f %.1f\n", ($1 + $2) / $3, ($5 + $6) / $3, $4 / 1024 }' <<<"$t"
  fi
}

# Shared libraries a running process maps.
libraries() { awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" 2>/dev/null | sort -u | wc -l; }

# The add-on seeds its pictures with time(): pinned, saverhost and the limit paint the same ones.
pin_time() {
  [ -f "$scratch/fixed_time.so" ] && return
  printf '#include <time.h>\ntime_t time(time_t* t) { if (t) *t = 1000000000; return 1000000000; }\n' \
    >"$scratch/fixed_time.c"
  cc -shared -fPIC -O2 -o "$scratch/fixed_time.so" "$scratch/fixed_time.c"
}

# side_by_side LABEL SIZE SERVER_PID ENV... -- ARGS...: saverhost (ARGS, in ENV) and the limit at
# SIZE, started together for SECONDS, RUNS times, with the server's CPU (when a pid is given).
side_by_side() {
  local label=$1 size=$2 server=$3
  shift 3
  local envs=()
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  pin_time
  : >"$scratch/pairs"
  local libs=0
  for _ in $(seq "$runs"); do
    local before=0 after=0
    [ -n "$server" ] && before=$(ticks "$server")
    run_counted host env "${envs[@]}" LD_PRELOAD="$scratch/fixed_time.so" "$host" "$@" \
      --settings "$scratch/s" --duration "$seconds"
    local host_job=$!
    run_counted limit env LD_PRELOAD="$scratch/fixed_time.so" "$limit" "${limit_flags[@]}" \
      --size "$size" --duration "$seconds"
    local limit_job=$!
    sleep 2
    [ -f "$scratch/host.pid" ] && libs=$(libraries "$(cat "$scratch/host.pid")")
    wait "$host_job" "$limit_job" || true
    [ -n "$server" ] && after=$(ticks "$server")
    local server_cores
    server_cores=$(awk -v d=$((after - before)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.4f", d / hz / s }')
    echo "$(counted host) $(counted limit) $server_cores" >>"$scratch/pairs"
  done
  # host-cores host-switches host-MB limit-cores limit-switches limit-MB server-cores
  awk -v label="$label" -v libs="$libs" -v server="$server" '
    function stat(v, n,   i, j, t, out) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      out = sprintf("%.2f", v[int((n + 1) / 2)])
      if (n > 1) out = out sprintf(" (%.2f to %.2f)", v[1], v[n])
      return out }
    { n++; client[n] = $1 / $4; both[n] = ($1 + $7) / $4
      hc += $1; lc += $4; hs += $2; ls += $5; mb = $3 > mb ? $3 : mb; sc += $7 }
    END {
      printf "limit  %s: saverhost / limit %s", label, stat(client, n)
      if (server != "") printf ", with the server %s", stat(both, n)
      printf "; cores %.4f / %.4f", hc / n, lc / n
      if (server != "") printf " (server %.4f)", sc / n
      printf "; switches/s %.0f / %.0f; saverhost peak %.1f MB, %d libraries\n", hs / n, ls / n, mb, libs }' \
    "$scratch/pairs"
}

if wants limit; then
  [ -x "$limit" ] || { echo "measure_pace: $limit is not built" >&2; exit 1; }
  for size in $sizes; do
    side_by_side "headless $size" "$size" "" -u DISPLAY -u WAYLAND_DISPLAY -- \
      save --headless --size "$size" "$korve"
    start_xvfb "${size}x24"
    side_by_side "x11 $size (client, with Xvfb)" "$size" "$xvfb_pid" -u WAYLAND_DISPLAY \
      DISPLAY="$DISPLAY" -- save --fullscreen "$korve"
    stop_xvfb
    if command -v sway >/dev/null; then
      start_sway "$scratch" "$size"
      side_by_side "wayland $size per output (client, with sway)" "$size" "$sway_pid" \
        "${sway_env[@]}" -- save --monitor 0 "$korve"
      stop_sway
    fi
  done
  # Unpaced, side by side: nanoseconds a pixel of each.
  for size in $sizes; do
    run_counted host env -u DISPLAY -u WAYLAND_DISPLAY "$host" save --headless --size "$size" \
      --pace 0 --stats --settings "$scratch/s" --duration "$seconds" "$korve"
    host_job=$!
    run_counted limit "$limit" "${limit_flags[@]}" --size "$size" --pace 0 --duration "$seconds"
    limit_job=$!
    wait "$host_job" "$limit_job" || true
    awk -v h="$(tail -n 1 "$scratch/host.out")" -v l="$(tail -n 1 "$scratch/limit.out")" -v size="$size" '
      function field(s, name) { match(s, "\"" name "\":[0-9.]+"); return substr(s, RSTART + length(name) + 3, RLENGTH - length(name) - 3) }
      BEGIN { hn = field(h, "cpu_seconds") * 1e9 / field(h, "pixels_drawn"); ln = field(l, "ns_per_pixel")
        printf "limit  --pace 0 headless %s: %.2f ns a pixel, the limit %.2f (%.3f)\n", size, hn, ln, hn / ln }'
  done
fi

if wants startup; then
  : >"$scratch/startup"
  for _ in $(seq "$((runs > 1 ? runs : 5))"); do
    if [ -n "$perf" ]; then
      env -u DISPLAY -u WAYLAND_DISPLAY perf stat -x, -o "$scratch/startup.perf" -e task-clock -- \
        "$host" save --headless --duration 0.05 --settings "$scratch/s" "$korve" >/dev/null 2>&1
      awk -F, '$3 == "task-clock" { printf "%.2f\n", $1 }' "$scratch/startup.perf" >>"$scratch/startup"
    else
      /usr/bin/time -o "$scratch/startup.time" -f '%U %S' env -u DISPLAY -u WAYLAND_DISPLAY \
        "$host" save --headless --duration 0.05 --settings "$scratch/s" "$korve" >/dev/null 2>&1
      awk '{ printf "%.2f\n", ($1 + $2) * 1000 }' "$scratch/startup.time" >>"$scratch/startup"
    fi
  done
  sort -n "$scratch/startup" | awk '{ v[NR] = $1 } END {
    printf "startup save --headless --duration 0.05: %.1f ms of CPU (%.1f to %.1f)\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
fi

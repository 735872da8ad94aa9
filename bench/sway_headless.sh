# Sourced by the bench scripts: start_sway DIR SIZE... starts a sway of its own, headless (pixman
# rendering, no Xwayland), with one output a SIZE side by side (HEADLESS-1 at 0,0, the next to its
# right), its runtime folder in DIR/runtime; as root it runs as the user saverhost-test (sway
# refuses root), made when missing. Sets sway_pid (sway itself: setpriv execs it), sway_ipc and
# sway_env (the env arguments that reach it). stop_sway ends it.
start_sway() {
  local scratch=$1
  shift
  chmod 711 "$scratch"
  local runtime=$scratch/runtime
  rm -rf "$runtime"
  mkdir -m 700 "$runtime"
  local as_user=()
  if [ "$(id -u)" = 0 ]; then
    id saverhost-test >/dev/null 2>&1 || useradd --system --user-group --no-create-home \
      --home-dir /nonexistent --shell /usr/sbin/nologin saverhost-test
    chown saverhost-test: "$runtime"
    as_user=(setpriv --reuid=saverhost-test --regid=saverhost-test --clear-groups)
  fi
  {
    echo "xwayland disable"
    echo "output * bg #ff00ff solid_color"
    local n=1 x=0
    for size in "$@"; do
      echo "output HEADLESS-$n resolution $size position $x 0"
      n=$((n + 1)) x=$((x + ${size%x*}))
    done
  } >"$runtime/config"
  [ -n "${as_user[*]}" ] && chown saverhost-test: "$runtime/config"
  env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=$# \
    "${as_user[@]}" sway --config "$runtime/config" >/dev/null 2>&1 &
  sway_pid=$!
  for _ in $(seq 100); do
    ls "$runtime"/sway-ipc.* >/dev/null 2>&1 && ls "$runtime"/wayland-? >/dev/null 2>&1 && break
    sleep 0.1
  done
  sway_ipc=$(ls "$runtime"/sway-ipc.* 2>/dev/null) || { echo "sway did not start" >&2; exit 1; }
  local socket
  socket=$(basename "$(ls "$runtime"/wayland-? | head -n 1)")
  sway_env=(-u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket")
}

stop_sway() {
  kill "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
  sway_pid=
}

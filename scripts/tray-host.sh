# Sourced by the scripts that start the program under Xvfb beside a tray host.
#   begin_tray_session <name>                 a scratch folder in $root (removed at exit, with every
#                                             pid in the array pids killed), the X11 platform and a
#                                             fixed locale, no session bus, and a tray host
#   start_tray_host [settle seconds]          starts trayer on $DISPLAY; its pid in tray_host_pid
#   make_fresh_home <folder>                  an empty home with XDG data, config, cache and runtime folders
#   start_in_fresh_home <folder> <command…>   starts the command in the background with HOME and the XDG
#                                             folders there, output discarded; its pid in started_pid

start_tray_host() {
  trayer --edge top --align right --widthtype request --height 40 --SetDockType true >/dev/null 2>&1 &
  tray_host_pid=$!
  sleep "${1:-1}"
}

make_fresh_home() {
  mkdir -p "$1/data" "$1/config" "$1/cache" "$1/runtime"
  chmod 700 "$1/runtime"
}

start_in_fresh_home() {
  local home=$1
  shift
  env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" "$@" >/dev/null 2>&1 &
  started_pid=$!
}

begin_tray_session() {
  root=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  pids=()
  trap end_tray_session EXIT
  export QT_QPA_PLATFORM=xcb LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
  unset DBUS_SESSION_BUS_ADDRESS
  start_tray_host
  pids+=("$tray_host_pid")
}

end_tray_session() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$root"
}

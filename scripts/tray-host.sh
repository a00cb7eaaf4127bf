# Sourced by the scripts that start the program under Xvfb beside a tray host.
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

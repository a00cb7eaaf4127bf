#!/usr/bin/env bash
# Runs one test program in a sealed environment:
#   run-test.sh [x11] [tray] [dbus] [keyring] -- program args...
# Every test gets a fresh HOME and XDG folders, fixed locale, and the
# offscreen Qt platform unless it asks for an X server.
#   x11      a private Xvfb display (QT_QPA_PLATFORM=xcb)
#   tray     x11 plus a tray host (trayer)
#   dbus     a private D-Bus session bus (dbus/session.conf: it starts no
#            installed service on demand)
#   keyring  dbus plus an unlocked gnome-keyring Secret Service
set -u
want_x11=0 want_tray=0 want_dbus=0 want_keyring=0
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case "$1" in
    x11) want_x11=1 ;;
    tray) want_x11=1; want_tray=1 ;;
    dbus) want_dbus=1 ;;
    keyring) want_dbus=1; want_keyring=1 ;;
    *) echo "run-test: unknown environment '$1'" >&2; exit 2 ;;
  esac
  shift
done
[ "${1:-}" = "--" ] && shift

if [ -z "${TALLYBIRD_TEST_SEALED:-}" ]; then
  root=$(mktemp -d "${TMPDIR:-/tmp}/tallybird-test.XXXXXX")
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/state" "$root/runtime" "$root/tmp"
  chmod 700 "$root/runtime"
  export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
         XDG_CACHE_HOME="$root/cache" XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime" \
         TMPDIR="$root/tmp" TALLYBIRD_TEST_ROOT="$root"
  export XDG_DATA_DIRS=/usr/local/share:/usr/share XDG_CONFIG_DIRS=/etc/xdg
  export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 LANGUAGE=en_US
  export TZ="${TZ:-UTC}"
  export QT_QPA_PLATFORM=offscreen
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
  export TALLYBIRD_TEST_SEALED=1
  export QT_LOGGING_RULES="${QT_LOGGING_RULES:-qt.qpa.*=false}"
fi

. "$(cd "$(dirname "$0")/.." && pwd)/scripts/tray-host.sh"

inner() {
  local status
  local keyring_pid="" tray_pid=""
  if [ "$want_keyring" = 1 ]; then
    # Creates and unlocks the "login" collection.
    eval "$(echo -n pw | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
    keyring_pid="${GNOME_KEYRING_PID:-}"
    export GNOME_KEYRING_CONTROL
  fi
  if [ "$want_tray" = 1 ]; then
    start_tray_host 0.5
    tray_pid=$tray_host_pid
  fi
  "$@"
  status=$?
  [ -n "$tray_pid" ] && kill "$tray_pid" 2>/dev/null
  [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null
  return $status
}

if [ "$want_x11" = 1 ] && [ -z "${TALLYBIRD_TEST_X11:-}" ]; then
  export TALLYBIRD_TEST_X11=1 QT_QPA_PLATFORM=xcb
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" \
    $([ $want_tray = 1 ] && echo tray) $([ $want_dbus = 1 ] && echo dbus) \
    $([ $want_keyring = 1 ] && echo keyring) -- "$@"
  exit $?
fi
if [ "$want_dbus" = 1 ] && [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  export -f inner start_tray_host
  export want_keyring want_tray
  dbus-run-session --config-file="$(cd "$(dirname "$0")" && pwd)/dbus/session.conf" -- \
    bash -c 'inner "$@"' inner "$@"; exit $?
fi
inner "$@"

#!/usr/bin/env bash
# Start-up time, idle CPU and resident memory of Tallybird beside a minimal
# Qt tray program, in one run under Xvfb with a tray host (trayer).
#   bench/startup.sh [build folder]     (default: build)
# Start-up: from just before the program is started until its tray icon's
# window exists below the tray host. Idle: CPU seconds used and resident
# memory over 60 seconds, both programs running side by side, each started
# with a fresh home (Tallybird with no account shows its logo).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$here/build}"
app="$build/app/tallybird"
minimal="$build/bench/bench_minimal_tray"
for p in "$app" "$minimal"; do
  [ -x "$p" ] || { echo "missing $p: build it first" >&2; exit 2; }
done

if [ -z "${TALLYBIRD_BENCH_INNER:-}" ]; then
  export TALLYBIRD_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" "$build"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tallybird-bench.XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
unset DBUS_SESSION_BUS_ADDRESS
trayer --edge top --align right --widthtype request --height 40 --SetDockType true >/dev/null 2>&1 &
pids+=($!)
sleep 1

panel=$(xdotool search --name '^panel$' | head -1)
# Whether a window of that program class sits in the tray host's panel.
in_tray() {
  xwininfo -tree -id "$panel" 2>/dev/null | grep -q "(\"$1\" "
}

now_ns() { date +%s%N; }

# start <name> <program>: starts it with its own home; prints pid and ms.
start() {
  local name=$1 program=$2 t0 t1 pid class
  local home="$root/$name"
  mkdir -p "$home/data" "$home/config" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  class=$(basename "$program")
  t0=$(now_ns)
  HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime "$program" >/dev/null 2>&1 &
  pid=$!
  pids+=($pid)
  until in_tray "$class"; do
    sleep 0.005
    if [ $(( ($(now_ns) - t0) / 1000000 )) -gt 20000 ]; then echo "$name: no tray icon after 20 s" >&2; exit 1; fi
  done
  t1=$(now_ns)
  echo "$pid $(( (t1 - t0) / 1000000 ))"
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

read -r minimal_pid minimal_ms < <(start minimal "$minimal")
sleep 1
read -r app_pid app_ms < <(start tallybird "$app")

sleep 5 # settle
m0=$(cpu_ticks "$minimal_pid"); a0=$(cpu_ticks "$app_pid")
m_peak=0; a_peak=0
for _ in $(seq 1 60); do
  sleep 1
  m=$(rss_kb "$minimal_pid"); a=$(rss_kb "$app_pid")
  [ "$m" -gt "$m_peak" ] && m_peak=$m
  [ "$a" -gt "$a_peak" ] && a_peak=$a
done
m1=$(cpu_ticks "$minimal_pid"); a1=$(cpu_ticks "$app_pid")
hz=$(getconf CLK_TCK)

printf '%-22s %14s %14s %8s\n' "" "minimal tray" "Tallybird" "ratio"
printf '%-22s %11d ms %11d ms %8.2f\n' "start-up to tray icon" "$minimal_ms" "$app_ms" "$(echo "$app_ms / $minimal_ms" | bc -l)"
printf '%-22s %11d kB %11d kB %8.2f\n' "resident memory (max)" "$m_peak" "$a_peak" "$(echo "$a_peak / $m_peak" | bc -l)"
printf '%-22s %11.2f s  %11.2f s  %8s\n' "CPU over 60 s idle" "$(echo "($m1 - $m0) / $hz" | bc -l)" \
  "$(echo "($a1 - $a0) / $hz" | bc -l)" "-"

#!/usr/bin/env bash
# Start-up time and resident memory of Tallybird beside a minimal Qt tray
# program, interleaved in one run under Xvfb with a tray host (trayer).
#   bench/startup.sh [build folder] [pairs] [memory bound]   (defaults: build, 12, 1.4)
# Each pair starts both programs one after the other (which goes first
# alternates), each with a fresh home (Tallybird with no account shows its
# logo). Start-up: from just before the program is started until its tray
# icon's window exists below the tray host. Memory: resident set and the
# number of shared objects mapped, 2 s after the icon showed. Medians; the
# shared objects only Tallybird maps, from the last pair. Fails (exit 1)
# when Tallybird's median memory is above `memory bound` times the minimal
# tray's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$here/build}"
pairs="${2:-12}"
bound="${3:-1.4}"
app="$build/app/tallybird"
minimal="$build/bench/bench_minimal_tray"
for p in "$app" "$minimal"; do
  [ -x "$p" ] || { echo "missing $p: build it first" >&2; exit 2; }
done

if [ -z "${TALLYBIRD_BENCH_INNER:-}" ]; then
  export TALLYBIRD_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" "$build" "$pairs" "$bound"
fi

. "$here/scripts/tray-host.sh"
begin_tray_session tallybird-bench

panel=$(xdotool search --name '^panel$' | head -1)
# Whether a window of that program class sits in the tray host's panel.
in_tray() {
  xwininfo -tree -id "$panel" 2>/dev/null | grep -q "(\"$1\" "
}

now_ns() { date +%s%N; }

# run <name> <program> <round>: starts it with a fresh home, waits for its
# icon, reads its memory, ends it; prints "ms rss_kB shared_objects".
run() {
  local name=$1 program=$2 round=$3 t0 t1 pid class rss sos
  local home="$root/$name-$round"
  make_fresh_home "$home"
  class=$(basename "$program")
  t0=$(now_ns)
  start_in_fresh_home "$home" "$program"
  pid=$started_pid
  pids+=($pid)
  until in_tray "$class"; do
    sleep 0.002
    if [ $(( ($(now_ns) - t0) / 1000000 )) -gt 20000 ]; then echo "$name: no tray icon after 20 s" >&2; exit 1; fi
  done
  t1=$(now_ns)
  sleep 2
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u >"$root/$name.objects"
  sos=$(wc -l <"$root/$name.objects")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  while in_tray "$class"; do sleep 0.01; done
  echo "$(( (t1 - t0) / 1000000 )) $rss $sos"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$root/minimal.txt"; : >"$root/app.txt"
# One unmeasured start each warms the page cache.
run minimal "$minimal" warm >/dev/null
run tallybird "$app" warm >/dev/null
for i in $(seq 1 "$pairs"); do
  if [ $((i % 2)) = 1 ]; then
    run minimal "$minimal" "$i" >>"$root/minimal.txt"
    run tallybird "$app" "$i" >>"$root/app.txt"
  else
    run tallybird "$app" "$i" >>"$root/app.txt"
    run minimal "$minimal" "$i" >>"$root/minimal.txt"
  fi
done

m_ms=$(cut -d' ' -f1 "$root/minimal.txt" | median); a_ms=$(cut -d' ' -f1 "$root/app.txt" | median)
m_kb=$(cut -d' ' -f2 "$root/minimal.txt" | median); a_kb=$(cut -d' ' -f2 "$root/app.txt" | median)
m_so=$(cut -d' ' -f3 "$root/minimal.txt" | median); a_so=$(cut -d' ' -f3 "$root/app.txt" | median)
echo "load: $(uptime | sed 's/.*load average: //')"
printf '%-24s %14s %14s %8s\n' "medians of $pairs pairs" "minimal tray" "Tallybird" "ratio"
printf '%-24s %11s ms %11s ms %8.2f\n' "start-up to tray icon" "$m_ms" "$a_ms" "$(echo "$a_ms / $m_ms" | bc -l)"
printf '%-24s %11s kB %11s kB %8.2f\n' "resident memory" "$m_kb" "$a_kb" "$(echo "$a_kb / $m_kb" | bc -l)"
printf '%-24s %14s %14s\n' "shared objects mapped" "$m_so" "$a_so"
echo "shared objects only Tallybird maps:"
comm -13 "$root/minimal.objects" "$root/tallybird.objects" | sed 's/^/  /'
ratio=$(echo "$a_kb / $m_kb" | bc -l)
if [ "$(echo "$ratio > $bound" | bc -l)" = 1 ]; then
  printf 'resident memory %.2f times the minimal tray'"'"'s: above the bound %s\n' "$ratio" "$bound" >&2
  exit 1
fi
printf 'resident memory %.2f times the minimal tray'"'"'s: within the bound %s\n' "$ratio" "$bound"
